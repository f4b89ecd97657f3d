// The tester's settings file: where it lives, how strings are protected in it, and the
// one-value read and write the window uses.
#pragma once

#include <QString>

#include "tester/inifile.h"

namespace velkaro {

// The settings-file class ReadSetting and WriteSetting open.
class TExIniFile : public TIniFile {
  public:
    using TIniFile::TIniFile;
};

// The program's folder and file name with its extension replaced by ".ini" (a name without
// one gets ".ini" appended): /opt/tools/VelkaroDLLTest gives /opt/tools/VelkaroDLLTest.ini.
QString SettingsPathFor(const QString& programFile);

// Computes SettingsPath from the program's own file and fills the special-folder table.
// Runs once at start-up, before any window exists.
void InitSettings(const QString& programFile);

// The settings file of this process; empty until InitSettings ran.
const QString& SettingsPath();

// A value that begins or ends with a double quote is stored wrapped in "!" so that the
// reader, which drops enclosing quotes, gives it back unchanged; so is a value that begins
// and ends with "!", which reading would otherwise unwrap.
void WriteQuotedString(TIniFile& ini, const QString& section, const QString& key,
                       const QString& value);
// Reads a value and removes a "!" wrapping (from any stored text of the form !...!).
QString ReadQuotedString(const TIniFile& ini, const QString& section, const QString& key,
                         const QString& defaultValue);

// As ReadQuotedString, telling a missing key apart from any stored text.
std::optional<QString> ReadQuotedValue(const TIniFile& ini, const QString& section,
                                       const QString& key);

// One value of the settings file, opened and released per call.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue);
void WriteSetting(const QString& section, const QString& key, const QString& value);

}  // namespace velkaro
