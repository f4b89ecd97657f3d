// The settings file: value forms, the "!" wrapping, file handling and special folders.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tester/settings.h"
#include "tester/specialfolders.h"

using namespace velkaro;

namespace {

// Reads the whole file as UTF-8; a file that is missing or cannot be opened gives an empty string
// rather than a failure, so a missing file and an empty one look the same to callers.
QString FileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Replaces the file's whole content. When the open fails, QVERIFY returns only from this helper,
// so the calling test goes on with the failure already recorded.
void WriteFileText(const QString& path, const QString& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The text stored for `key`, exactly as it stands in the file.
QString StoredText(const QString& path, const QString& key) {
    // Splits on '\n' alone, so on a file with \r\n endings the returned text would keep its
    // trailing '\r'.
    const QStringList lines = FileText(path).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Matches the exact-case prefix "key=" in any section and returns the rest of the first
        // such line; for the line eDir=!x! and the key eDir that is !x!.
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
    }
    // No expected stored form in these tests equals this text, so an absent key fails the
    // comparison even where the expected stored text is empty.
    return QStringLiteral("<missing>");
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name, and init runs before each test. folder_ is one temporary
// folder shared by all tests and removed with the object.
class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

  private slots:
    // InitSettings must come first, because SettingsPath names the file beside the program path
    // given here. Removing that file makes every test start without settings.
    void init() {
        InitSettings(folder_.filePath(QStringLiteral("VelkaroDLLTest")));
        QFile::remove(SettingsPath());
    }

    // The rows show the rule: the program's last suffix is replaced by .ini, or .ini is appended
    // when there is none, and a dot in a folder name such as v1.1 is not taken for a suffix.
    void settingsFileSitsBesideTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("settings");
        QTest::newRow("no extension") << "/opt/tools/VelkaroDLLTest"
                                      << "/opt/tools/VelkaroDLLTest.ini";
        QTest::newRow("extension replaced") << "/opt/tools/tester.bin"
                                            << "/opt/tools/tester.ini";
        QTest::newRow("dot in a folder") << "/opt/v1.1/VelkaroDLLTest"
                                         << "/opt/v1.1/VelkaroDLLTest.ini";
    }
    void settingsFileSitsBesideTheProgram() {
        QFETCH(QString, program);
        QFETCH(QString, settings);
        QCOMPARE(SettingsPathFor(program), settings);
    }

    // A value that begins or ends with a double quote is wrapped in "!" when written. So is one
    // that already begins and ends with "!", so that reading strips only the added pair: "!x!" is
    // stored as "!!x!!" and reads back as "!x!". A "!" at one end only, a quote only inside, and
    // an empty value are stored as given.
    void quotedStringsSurviveWithTheirStoredForm_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("quoted") << "\"a\""
                                << "!\"a\"!";
        QTest::newRow("ends with quote") << "a\""
                                         << "!a\"!";
        QTest::newRow("begins with quote") << "\"a"
                                           << "!\"a!";
        QTest::newRow("quote inside") << "a\"b"
                                      << "a\"b";
        QTest::newRow("plain") << "/home/user/pics"
                               << "/home/user/pics";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("already marked") << "!x!"
                                        << "!!x!!";
        QTest::newRow("lone mark") << "!"
                                   << "!!!";
        QTest::newRow("mark at one end") << "!x"
                                         << "!x";
    }
    // The stored form is checked in the raw file text and the value through ReadSetting; the
    // default "?" would come back if the key had not been written.
    void quotedStringsSurviveWithTheirStoredForm() {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        WriteSetting(QStringLiteral("Form1"), QStringLiteral("eDir"), value);
        QCOMPARE(StoredText(SettingsPath(), QStringLiteral("eDir")), stored);
        QCOMPARE(ReadSetting(QStringLiteral("Form1"), QStringLiteral("eDir"), QStringLiteral("?")),
                 value);
    }

    // Rows for hand-edited files: reading drops one enclosing "!" pair, one matched pair of double
    // quotes or apostrophes, and surrounding white space, while a pair that does not match is
    // kept. A lone "!" reads as empty.
    void storedTextsReadBack_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("marked") << "!x!"
                                << "x";
        QTest::newRow("lone mark") << "!"
                                   << "";
        QTest::newRow("enclosing quotes dropped") << "\"a b\""
                                                  << "a b";
        QTest::newRow("enclosing apostrophes dropped") << "'a'"
                                                       << "a";
        QTest::newRow("mismatched quotes kept") << "\"a'"
                                                << "\"a'";
        QTest::newRow("white space dropped") << "  spaced out  "
                                             << "spaced out";
    }
    void storedTextsReadBack() {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        // The file is written directly, bypassing WriteSetting, so only the read rules are under
        // test.
        WriteFileText(SettingsPath(), QStringLiteral("[Config]\nInitDir=%1\n").arg(stored));
        QCOMPARE(
            ReadSetting(QStringLiteral("Config"), QStringLiteral("InitDir"), QStringLiteral("?")),
            read);
    }

    // The rows show that ReadInteger takes decimal, and hexadecimal after 0x, 0X or $. Hex is read
    // as a 32-bit pattern, so $FFFFFFFF reads as -1. Trailing letters, a bare prefix, an empty
    // value and a decimal beyond the int range all give the default 7. ReadBool gives true for any
    // nonzero number and false for zero or for text that is not a number.
    void integersAndBooleans_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("integer");   // read with the default 7
        QTest::addColumn<bool>("boolean");  // read with the default false
        QTest::newRow("decimal") << "42" << 42 << true;
        QTest::newRow("negative") << "-12" << -12 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("two is true") << "2" << 2 << true;
        QTest::newRow("0x") << "0x1F" << 31 << true;
        QTest::newRow("0X") << "0X1f" << 31 << true;
        QTest::newRow("dollar") << "$ff" << 255 << true;
        QTest::newRow("32-bit pattern") << "$FFFFFFFF" << -1 << true;
        QTest::newRow("trailing letters") << "12abc" << 7 << false;
        QTest::newRow("prefix only") << "0x" << 7 << false;
        QTest::newRow("too large") << "2147483648" << 7 << false;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int before it
        // is negated.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1) << true;
        QTest::newRow("empty") << "" << 7 << false;
    }
    void integersAndBooleans() {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        WriteFileText(SettingsPath(), QStringLiteral("[s]\nk=%1\n").arg(stored));
        const TIniFile ini(SettingsPath());
        QCOMPARE(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), 7), integer);
        QCOMPARE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("k"), false), boolean);
    }

    // A missing file, a missing key in an existing section and a missing section each give the
    // caller's default, and reading does not create the file.
    void missingFileSectionOrKeyGivesTheDefault() {
        const QString fallback = QStringLiteral("/fallback/");
        QCOMPARE(ReadSetting(QStringLiteral("Config"), QStringLiteral("InitDir"), fallback),
                 fallback);
        QVERIFY(!QFile::exists(SettingsPath()));  // reading creates nothing

        WriteSetting(QStringLiteral("Config"), QStringLiteral("Other"), QStringLiteral("x"));
        QCOMPARE(ReadSetting(QStringLiteral("Config"), QStringLiteral("InitDir"), fallback),
                 fallback);
        QCOMPARE(ReadSetting(QStringLiteral("Form1"), QStringLiteral("Other"), fallback), fallback);
        QCOMPARE(TIniFile(SettingsPath())
                     .ReadInteger(QStringLiteral("Config"), QStringLiteral("Missing"), 9),
                 9);
    }

    // The file mixes case in its names, uses \r\n endings and holds a comment. The expected text
    // shows several rules. Lookups and writes ignore case, and a rewritten line takes the key's
    // spelling from the write call, so InitDir becomes INITDIR. A new key goes to the end of its
    // section, before the blank line, and a new section is appended at the end. All other text is
    // kept as it was.
    void sectionsAndKeysMatchIgnoringCaseAndWritesKeepTheRest() {
        WriteFileText(SettingsPath(), QStringLiteral("; kept comment\r\n[Config]\r\nInitDir=/a\r\n"
                                                     "\r\n[Form1]\r\nseWidth=300\r\n"));
        TExIniFile ini(SettingsPath());
        QCOMPARE(ini.ReadString(QStringLiteral("CONFIG"), QStringLiteral("initdir"), {}),
                 QStringLiteral("/a"));
        ini.WriteString(QStringLiteral("config"), QStringLiteral("INITDIR"), QStringLiteral("/b"));
        ini.WriteString(QStringLiteral("Config"), QStringLiteral("Added"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
        QCOMPARE(FileText(SettingsPath()),
                 QStringLiteral("; kept comment\r\n[Config]\r\nINITDIR=/b\r\nAdded=1\r\n\r\n"
                                "[Form1]\r\nseWidth=300\r\n[New]\r\nk=v\r\n"));
    }

    // Two objects on one path. Each read goes back to the file, so the second object sees at once
    // a write through the first, an outside edit and a delete.
    void nothingIsCached() {
        TIniFile first(SettingsPath());
        const TIniFile second(SettingsPath());
        first.WriteInteger(QStringLiteral("s"), QStringLiteral("k"), 1);
        QCOMPARE(second.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), 0), 1);
        WriteFileText(SettingsPath(), QStringLiteral("[s]\nk=2\n"));  // changed behind its back
        QCOMPARE(second.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), 0), 2);
        first.DeleteKey(QStringLiteral("s"), QStringLiteral("k"));
        // After the delete the key is absent again, so the default 0 comes back.
        QCOMPARE(second.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), 0), 0);
    }

    // The settings path lies in a folder that does not exist, so the file cannot be created. The
    // write must throw EIniFileException with a message naming the path, and QFAIL runs only if
    // the write returns.
    void refusedWriteRaisesWithThePath() {
        InitSettings(folder_.filePath(QStringLiteral("missing/VelkaroDLLTest")));
        try {
            WriteSetting(QStringLiteral("Config"), QStringLiteral("InitDir"), QStringLiteral("/x"));
            QFAIL("the write was not refused");
        } catch (const EIniFileException& error) {
            QCOMPARE(QString::fromStdString(error.what()),
                     QStringLiteral("Unable to write to ") + SettingsPath());
        }
        // Deleting from a file that cannot be written reports nothing.
        TIniFile(SettingsPath()).DeleteKey(QStringLiteral("Config"), QStringLiteral("InitDir"));
    }

    // Written raw, the refused value would add a seWidth line. The exception must leave the file
    // exactly as the first write left it.
    void lineBreaksCannotForgeEntries() {
        WriteSetting(QStringLiteral("Form1"), QStringLiteral("eDir"), QStringLiteral("/a"));
        QVERIFY_THROWS_EXCEPTION(EIniFileException,
                                 WriteSetting(QStringLiteral("Form1"), QStringLiteral("eDir"),
                                              QStringLiteral("/b\nseWidth=1")));
        QCOMPARE(FileText(SettingsPath()), QStringLiteral("[Form1]\neDir=/a\n"));
    }

    // 3000 characters go in, and ReadSetting returns only the first kMaxIniValueLength of them.
    void longValuesReadBackCut() {
        const QString value(3000, QLatin1Char('x'));
        WriteSetting(QStringLiteral("Form1"), QStringLiteral("eDir"), value);
        QCOMPARE(ReadSetting(QStringLiteral("Form1"), QStringLiteral("eDir"), {}),
                 value.left(kMaxIniValueLength));
    }

    // The rows show mode 0 giving the full path, mode 1 the folder's name and mode 2 the
    // placeholder in angle brackets, from any of the three spellings. Placeholders match in any
    // case. Names match only in their exact case and as a whole path part, so Picturesque and
    // pictures are left alone, as are unrelated paths.
    void specialFolderSpellings_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        const QString pics = PicturesFolder();
        // These paths only build the rows; the user-dirs file that names these folders is written
        // later, by UsePicturesFolderOfTheTest in each test run.
        const QString docs = folder_.filePath(QStringLiteral("home/user1/Documents"));
        QTest::newRow("full path to placeholder") << pics + "/2009" << 2 << "<mypics>/2009";
        QTest::newRow("full path to name") << pics + "/2009" << 1 << "Pictures/2009";
        QTest::newRow("full path stays full") << pics + "/2009" << 0 << pics + "/2009";
        QTest::newRow("placeholder, any case, to full") << "<MYPICS>/2009" << 0 << pics + "/2009";
        QTest::newRow("name to full") << "Pictures/2009" << 0 << pics + "/2009";
        QTest::newRow("name to placeholder") << "Pictures/2009" << 2 << "<mypics>/2009";
        QTest::newRow("name stays name") << "Pictures/2009" << 1 << "Pictures/2009";
        QTest::newRow("documents placeholder to full") << "<mydocs>/x" << 0 << docs + "/x";
        QTest::newRow("desktop name alone") << "Desktop" << 2 << "<desktop>";
        QTest::newRow("longer folder name") << "Picturesque/x" << 0 << "Picturesque/x";
        QTest::newRow("other case is another folder") << "pictures/x" << 0 << "pictures/x";
        QTest::newRow("unrelated") << "/srv/x" << 2 << "/srv/x";
    }
    void specialFolderSpellings() {
        QFETCH(QString, path);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        // Must run before ConvertSpecialFolders, so that the folders come from this test's
        // user-dirs file rather than the user's own.
        UsePicturesFolderOfTheTest();
        QCOMPARE(ConvertSpecialFolders(path, static_cast<TSpecialFolderMode>(mode)), expected);
    }

  private:
    // Matches the XDG_PICTURES_DIR line that UsePicturesFolderOfTheTest writes; the folder itself
    // is never created.
    QString PicturesFolder() const {
        return folder_.filePath(QStringLiteral("home/user1/Pictures"));
    }

    // The platform's folders come from the XDG user-dirs file of the configuration folder.
    void UsePicturesFolderOfTheTest() {
        const QString config = folder_.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        const QString home = folder_.filePath(QStringLiteral("home/user1"));
        // Only the config folder is created; the three folders named in the file need not exist.
        WriteFileText(config + QStringLiteral("/user-dirs.dirs"),
                      QStringLiteral("XDG_PICTURES_DIR=\"%1/Pictures\"\n"
                                     "XDG_DOCUMENTS_DIR=\"%1/Documents\"\n"
                                     "XDG_DESKTOP_DIR=\"%1/Desktop\"\n")
                          .arg(home));
        // Sets the variable for the whole process, so later tests see the same folders.
        // InitSettings is then called again, and after it the checks expect the pictures folder,
        // named Pictures, as the first entry of SpecialFolders.
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        InitSettings(folder_.filePath(QStringLiteral("VelkaroDLLTest")));
        QCOMPARE(SpecialFolders()[0].path, PicturesFolder());
        QCOMPARE(SpecialFolders()[0].name, QStringLiteral("Pictures"));
    }
};

// Creates a QCoreApplication without widgets, which is enough for work on files and settings.
QTEST_GUILESS_MAIN(SettingsTest)
#include "settings_test.moc"
