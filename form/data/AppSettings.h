// The form program's process-wide settings: where its definition file lies, the language of the
// user interface, the output file, the field states and the named command-line values.
#pragma once

#include <QString>

#include <map>
#include <vector>

namespace ostrel {

/// Name of the request definition file, looked for in the current and the program's directory.
inline constexpr char16_t kDefinitionFileName[] = u"ostrel.xml";

/// One DataField entry of the definition file: the state a page element is given.
struct FieldState
{
    QString fieldId;        // id of the page element (attribute fieldname)
    int mandatory = 0;      // attribute mandatory reads "TRUE" in any letter case
    int mandatoryGiven = 0; // attribute mandatory is present
    int disabled = 0;
    int disabledGiven = 0;
    int hidden = 0;
    int hiddenGiven = 0;

    bool operator==(const FieldState&) const = default;
};

/// Whether the data page requires a value in element `fieldId` once `states` are applied: as
/// shipped (`mandatoryAsShipped`) unless records that give the mandatory attribute say
/// otherwise, the last of them winning.
bool IsMandatoryWithStates(const std::vector<FieldState>& states, const QString& fieldId,
                           bool mandatoryAsShipped);

/// The settings record; one per process (AppSettings()).
class TAppSettings
{
public:
    QString m_workDirectory;      // directory of the definition file, always ending in "/"
    QString m_definitionFilePath; // work directory + "ostrel.xml"
    QString m_guiLanguageCode = QStringLiteral("cs");
    QString m_outputPath;                     // empty: the user is asked for a file
    std::vector<FieldState> m_fieldStates;    // in file order
    std::map<QString, QString> m_commandLine; // keys compared case-sensitively
};

/// The process's settings, created on first use.
TAppSettings& AppSettings();
/// Deletes the process's settings (at exit); the next AppSettings() starts afresh.
void DeleteAppSettings();

/// Chooses the work directory: `currentDir` when it holds "ostrel.xml", else `programDir` when
/// that holds it, else `currentDir`. Stores it with a trailing "/" and the definition path.
void LocateWorkDirectory(TAppSettings& settings, const QString& currentDir,
                         const QString& programDir);
/// The same for the process's current directory and the directory of its executable.
void LocateWorkDirectory(TAppSettings& settings);

/// Directory of the running executable (empty when it cannot be found).
QString ProgramDirectory();

} // namespace ostrel
