/*
 * Keeps one settings record per process, created on first AppSettings() call and dropped by
 * DeleteAppSettings(). It also picks the work directory, preferring the current directory unless
 * only the program's directory holds the definition file. ProgramDirectory asks Qt when an
 * application object exists, else resolves /proc/self/exe.
 */
#include "form/data/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace ostrel {

namespace {

std::unique_ptr<TAppSettings> g_settings;

QString WithSlash(const QString& directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

bool HoldsDefinitionFile(const QString& directory)
{
    if (directory.isEmpty()) {
        return false;
    }
    return QFileInfo::exists(WithSlash(directory) + QString::fromUtf16(kDefinitionFileName));
}

} // namespace

TAppSettings& AppSettings()
{
    if (!g_settings) {
        g_settings = std::make_unique<TAppSettings>();
    }
    return *g_settings;
}

void DeleteAppSettings()
{
    g_settings.reset();
}

void LocateWorkDirectory(TAppSettings& settings, const QString& currentDir,
                         const QString& programDir)
{
    QString work = currentDir;
    // Example: current /tmp lacks ostrel.xml and program /opt/x has it, so work is /opt/x; if both
    // or neither have it, /tmp stays.
    if (!HoldsDefinitionFile(currentDir) && HoldsDefinitionFile(programDir)) {
        work = programDir;
    }
    settings.m_workDirectory = WithSlash(work);
    settings.m_definitionFilePath =
        settings.m_workDirectory + QString::fromUtf16(kDefinitionFileName);
}

void LocateWorkDirectory(TAppSettings& settings)
{
    LocateWorkDirectory(settings, QDir::currentPath(), ProgramDirectory());
}

QString ProgramDirectory()
{
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    // Without a QCoreApplication the path comes from the /proc/self/exe link; if it cannot be
    // resolved the result is empty.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}

bool IsMandatoryWithStates(const std::vector<FieldState>& states, const QString& fieldId,
                           bool mandatoryAsShipped)
{
    bool mandatory = mandatoryAsShipped;
    // No early exit: a later record for the same field overrides an earlier one.
    for (const FieldState& state : states) {
        if (state.mandatoryGiven && state.fieldId == fieldId)
            mandatory = state.mandatory != 0;
    }
    return mandatory;
}

} // namespace ostrel
