/*
 * Builds the activation generator. Its descriptor is fixed apart from the version. Its
 * configuration read adds two keys to the shared server settings. Its request run passes those
 * settings, with the system name, directory and form program, to RunActivation.
 */
#include "plugin/interface/TReqGenActivation.h"

#include "plugin/interface/PluginConfig.h"

namespace quendel {

namespace {

// Only the version numbers vary between instances. The kind, flag text, both names, group and
// number 109 are fixed.
GeneratorDescriptor ActivationDescriptor(std::uint32_t majorVersion, std::uint32_t minorVersion)
{
    GeneratorDescriptor d;
    d.identifier = GENERATOR_ID_ACTIVATION;
    d.majorVersion = majorVersion;
    d.minorVersion = minorVersion;
    d.kind = GENERATOR_KIND_REQUEST;
    d.flagText = "#GEN##NOSAVECERT#";
    d.names = {"Vytvořit žádost pro aktivaci Kavisto",
               "Generate a certificate request for Kavisto application"};
    d.group = "Kavisto";
    d.number = 109;
    return d;
}

} // namespace

TReqGenActivation::TReqGenActivation(std::uint32_t majorVersion, std::uint32_t minorVersion)
    : TReqGenMss(ActivationDescriptor(majorVersion, minorVersion))
{
}

std::string TReqGenActivation::GetProgramName() const
{
    return m_programName;
}

int TReqGenActivation::ReadConfig(const char* path)
{
    // With no path or an empty one, nothing is read and 0 is returned, so m_programName keeps its
    // default until a file sets it.
    if (!path || !*path)
        return 0;
    // One read of the file for both key sets, so that a file that is ignored is logged once.
    const TProfileFile file = ReadConfigFile(path);
    ReadMssKeys(file);
    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_NUBRIX", m_programName, file);
    ReadConfigText("PLUGINS", "RAPLUGIN_KAVISTO_SYSTEM", m_systemName, file);
    return 1;
}

int TReqGenActivation::GetRequest(const std::string& outputPath, std::string& errorText)
{
    TMssRunSettings settings = RunSettings();
    settings.systemName = m_systemName;
    settings.formProgramDir = FormProgramDir();
    // Goes through the virtual GetProgramName, so the form program is the configured name or the
    // default.
    settings.formProgram = GetProgramName();
    return RunActivation(settings, outputPath, errorText);
}

} // namespace quendel
