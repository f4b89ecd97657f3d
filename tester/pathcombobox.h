// A folder box that shows the user's special folders by their placeholders.
#pragma once

#include <QComboBox>

#include "tester/specialfolders.h"

namespace velkaro {

class TPathComboBox : public QComboBox {
  public:
    explicit TPathComboBox(QWidget* parent = nullptr) : QComboBox(parent) { setEditable(true); }

    // The chosen folder as a full path.
    QString Path() const {
        return ConvertSpecialFolders(currentText(), TSpecialFolderMode::ToFullPath);
    }
    void SetPath(const QString& path) {
        setCurrentText(ConvertSpecialFolders(path, TSpecialFolderMode::ToPlaceholder));
    }
};

}  // namespace velkaro
