#include "plugin/interface/TRAPlugin.h"

#include "platform/LastError.h"
#include "platform/QtTranslations.h"
#include "plugin/common/Catalogue.h"
#include "plugin/common/HostWindow.h"
#include "plugin/common/Log.h"
#include "plugin/common/MessageBoxes.h"
#include "plugin/common/ResultCodes.h"
#include "plugin/common/TextUtils.h"
#include "plugin/interface/TReqGenActivation.h"
#include "plugin/interface/TReqGenDummy.h"
#include "plugin/interface/TReqGenReactivation.h"
#include "plugin/transport/AcceptedCertificates.h"
#include "plugin/ui/QtEngineWaiter.h"
#include "plugin/ui/QtMessageBoxes.h"
#include "plugin/ui/QtStandardTexts.h"
#include "plugin/workflow/RequestDataFile.h"
#include "quendel/ra_plugin.h"
#include "xml/TXml.h"

#include <exception>
#include <new>

namespace quendel {

namespace {

// The one instance: constructed when the library is loaded, destroyed when it is unloaded.
TRAPlugin g_plugin;

void Assign(CString* target, const std::string& value)
{
    if (target)
        *target = value;
}

void Empty(CString* target)
{
    if (target)
        target->Empty();
}

template <typename T> void Store(T* target, T value)
{
    if (target)
        *target = value;
}

std::string TextOf(const CString* text)
{
    return text ? text->Str() : std::string();
}

// Appends a new generator; one that cannot be allocated is left out.
template <typename T>
void AppendGenerator(std::vector<std::unique_ptr<TReqGenerator>>& list, std::uint32_t major,
                     std::uint32_t minor)
{
    try {
        list.push_back(std::make_unique<T>(major, minor));
    } catch (const std::bad_alloc&) {
        LogText("generator could not be created");
    }
}

// Runs GetRequest; a failure that escapes it as an exception still ends at the one reporting
// point, as a failed generation step.
int RunGenerator(TReqGenerator& generator, const std::string& outputPath, std::string& errorText)
{
    try {
        return generator.GetRequest(outputPath, errorText);
    } catch (const std::exception& e) {
        LogText("GenerateRequest: %s failed: %s", generator.Identifier().c_str(), e.what());
    } catch (...) {
        LogText("GenerateRequest: %s failed", generator.Identifier().c_str());
    }
    errorText.clear();
    return RC_REQUEST_FAILED;
}

} // namespace

TRAPlugin::TRAPlugin()
{
    // The plug-in's windows are Qt ones; tests may install scripted answers over them.
    SetDefaultMessageBoxes(&QtMessageBoxes());
    // Exchanges run on the engine's thread; the host's GUI thread waits for them in its event
    // loop, so the host keeps painting and Esc can stop them.
    SetDefaultEngineWaiter(&QtEngineWaiter());
    SetExchangeEngine(&m_engine);
}

TRAPlugin::~TRAPlugin()
{
    SetExchangeEngine(nullptr);
}

TRAPlugin& TRAPlugin::Instance()
{
    return g_plugin;
}

bool TRAPlugin::RefusedDuringGeneration(const char* entry, std::intptr_t op) const
{
    if (!m_generating)
        return false;
    switch (op) {
    case OP_INIT:
    case OP_TERM:
    case OP_GET_INFO:
    case OP_GENERATE:
    case OP_VIRTUAL_INIT:
    case OP_VIRTUAL_GENERATE:
        // A second run on top of the first, or a list rebuilt under the running generator.
        LogText("%s(%d) refused: a generation is in progress", entry, static_cast<int>(op));
        return true;
    default:
        return false;
    }
}

int TRAPlugin::Dispatch(std::intptr_t op, void* p1, void* p2, void* p3, void* p4, void* p5,
                        void* p6)
{
    if (RefusedDuringGeneration("RAControlDispatch", op))
        return RA_RESULT_FAILED;
    switch (op) {
    case OP_INIT:
        return Init(static_cast<IHostWindow*>(p1), static_cast<const HostContext*>(p2));
    case OP_TERM:
        // The host ends: an exchange the operator stopped may still be finishing on the
        // engine's thread, and must be over before the process's exit handlers run.
        m_engine.Shutdown();
        DeleteLog();
        return 0;
    case OP_GET_INFO:
        return GetInfo(static_cast<CString*>(p1), static_cast<std::uint32_t*>(p2),
                       static_cast<std::uint32_t*>(p3), static_cast<int*>(p4),
                       static_cast<CString*>(p5));
    case OP_GET_NAME:
        return GetName(static_cast<CString*>(p1), static_cast<CString*>(p2), static_cast<int*>(p3));
    case OP_GENERATE: {
        Empty(static_cast<CString*>(p3));
        Empty(static_cast<CString*>(p5));
        if (m_defaultIdentifier.empty() || !FindGenerator(m_defaultIdentifier)) {
            LogText("plugin ID=%s nebyl nalezen", m_defaultIdentifier.c_str());
            return RA_RESULT_FAILED;
        }
        return GenerateRequest(m_defaultIdentifier, static_cast<const CString*>(p2),
                               static_cast<CString*>(p3), static_cast<int*>(p4),
                               static_cast<CString*>(p5), static_cast<const CString*>(p6));
    }
    default:
        return RA_RESULT_NOT_OFFERED;
    }
}

int TRAPlugin::DispatchVirtual(void* p0, std::intptr_t op, void* p2, void* p3, void* p4, void* p5,
                               void* p6, void* p7)
{
    if (RefusedDuringGeneration("RAControlDispatchVirtual", op))
        return RA_RESULT_FAILED;
    switch (op) {
    case OP_VIRTUAL_INIT:
        return VirtualInit(static_cast<IHostWindow*>(p2), static_cast<const HostContext*>(p3),
                           static_cast<int*>(p4));
    case OP_VIRTUAL_GET_INFO:
        return VirtualGetInfo(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p0)),
                              static_cast<CString*>(p2), static_cast<std::uint32_t*>(p3),
                              static_cast<std::uint32_t*>(p4), static_cast<int*>(p5),
                              static_cast<CString*>(p6));
    case OP_VIRTUAL_GET_NAME:
        return VirtualGetName(static_cast<const CString*>(p0), static_cast<CString*>(p2),
                              static_cast<CString*>(p3), static_cast<int*>(p4));
    case OP_VIRTUAL_GENERATE: {
        Store(static_cast<int*>(p5), 0);
        Empty(static_cast<CString*>(p4));
        Empty(static_cast<CString*>(p6));
        const std::string identifier = TextOf(static_cast<const CString*>(p0));
        if (identifier.empty() || !FindGenerator(identifier)) {
            LogText("plugin ID=%s nebyl nalezen", identifier.c_str());
            return RA_RESULT_FAILED;
        }
        return GenerateRequest(identifier, static_cast<const CString*>(p3),
                               static_cast<CString*>(p4), static_cast<int*>(p5),
                               static_cast<CString*>(p6), static_cast<const CString*>(p7));
    }
    default:
        return RA_RESULT_NOT_OFFERED;
    }
}

int TRAPlugin::Init(IHostWindow* window, const HostContext* context)
{
    m_hostWindow = window;
    m_hostContext = context;
    SetPluginHostWindow(window);
    // What the XML wrapper reports (parse errors of a request-data file among them) goes to the
    // log. Set here, not in the constructor: the wrapper's own globals may not exist yet while
    // the library's static objects are made.
    SetXmlLogger([](const std::string& text) { LogText("%s", text.c_str()); });
    ReadPluginOptions(context ? context->configPath : nullptr, m_options, window);
    // Runs that were killed left their request-data files (client data, revocation password).
    if (const std::size_t removed = RemoveStaleRequestDataFiles())
        LogText("removed %zu request-data file(s) left by earlier runs", removed);
    return 0;
}

int TRAPlugin::GetInfo(CString* id, std::uint32_t* major, std::uint32_t* minor, int* kind,
                       CString* flags)
{
    BuildDummyList();
    if (m_generators.empty() || !m_generators.front()) {
        LogText("plugin ID=%d nebyl nalezen", 0);
        return RA_RESULT_FAILED;
    }
    Describe(*m_generators.front(), id, major, minor, kind, flags);
    return 0;
}

int TRAPlugin::GetName(CString* name, CString* group, int* number)
{
    if (m_generators.empty() || !m_generators.front()) {
        LogText("plugin ID=%d nebyl nalezen", 0);
        return RA_RESULT_FAILED;
    }
    const TReqGenerator& first = *m_generators.front();
    Assign(name, first.Name(PluginLanguage()));
    Assign(group, first.Descriptor().group);
    Store(number, first.Descriptor().number);
    return 0;
}

int TRAPlugin::VirtualInit(IHostWindow* window, const HostContext* context, int* count)
{
    Init(window, context);
    m_defaultIdentifier = GENERATOR_ID_ACTIVATION;
    AppendVirtualGenerators();
    // Every entry reads its settings; GenerateRequest reads again before each run.
    const char* configPath = context ? context->configPath : nullptr;
    for (const auto& generator : m_generators)
        generator->ReadSettings(configPath);
    Store(count, m_generators.empty() ? 0 : static_cast<int>(m_generators.size()) - 1);
    return 0;
}

int TRAPlugin::VirtualGetInfo(std::uint32_t index, CString* id, std::uint32_t* major,
                              std::uint32_t* minor, int* kind, CString* flags)
{
    // Entry 0 is the plug-in's own descriptor; index i selects entry i + 1, computed in 32 bits
    // (so the largest index wraps to entry 0).
    const std::uint32_t entry = index + 1u;
    if (entry < m_generators.size() && m_generators[entry]) {
        Describe(*m_generators[entry], id, major, minor, kind, flags);
        return 0;
    }
    LogText("plugin ID=%d nebyl nalezen", static_cast<int>(entry));
    return RA_RESULT_FAILED;
}

int TRAPlugin::VirtualGetName(const CString* id, CString* name, CString* group, int* number)
{
    const std::string identifier = TextOf(id);
    TReqGenerator* generator = identifier.empty() ? nullptr : FindGenerator(identifier);
    if (!generator) {
        LogText("plugin %s nebyl nalezen", identifier.c_str());
        return RA_RESULT_FAILED;
    }
    Assign(name, generator->Name(PluginLanguage()));
    Assign(group, generator->Descriptor().group);
    Store(number, generator->Descriptor().number);
    return 0;
}

int TRAPlugin::GenerateRequest(const std::string& identifier, const CString* outputPath,
                               CString* outA, int* outInt, CString* outB, const CString* parameters)
{
    Store(outInt, 0);
    Empty(outA);
    Empty(outB);
    m_generating = true;
    struct TGenerationEnd
    {
        bool& flag;
        ~TGenerationEnd() { flag = false; }
    } generationEnd{m_generating};
    // Qt's own texts in the plug-in's windows of this run follow the plug-in language.
    const std::unique_ptr<TInstalledTranslator> qtTexts = InstallPluginQtTexts(PluginLanguage());
    const int hca = parameters ? ParseHcaFlag(parameters->Str()) : 0;

    int result = RC_OK;
    std::string errorText;
    TReqGenerator* generator = FindGenerator(identifier);
    if (!generator) {
        LogText("plugin ID=%s nebyl nalezen", identifier.c_str());
        result = RC_NO_GENERATOR;
    } else {
        // Without an init there is no context: no certificate, no directory, and no settings,
        // which ends the run as a configuration failure.
        const HostContext* context = m_hostContext;
        generator->SetOperatorCertificate(context ? context->operatorCertificate : nullptr);
        generator->SetHcaFlag(hca);
        generator->SetFormProgramDir(context && context->formProgramDir ? context->formProgramDir
                                                                        : "");
        // The error detail of a failed run belongs to that run, not to an earlier operation.
        SetLastPlatformError(0);
        if (!generator->ReadSettings(context ? context->configPath : nullptr)) {
            result = RC_CONFIG;
        } else {
            SetLastPlatformError(0);
            // A server certificate accepted by the operator holds until the run ends.
            const TAcceptedCertificatesScope acceptedCertificates;
            result = RunGenerator(*generator, TextOf(outputPath), errorText);
        }
    }

    ClearHostStatus();

    if (result != RC_OK && result != RC_CANCELLED && result != RC_FAILURE_SHOWN) {
        if (!errorText.empty())
            ShowErrorBox(errorText);
        else
            ErrorBox(result, true, false);
    }
    if (result == RC_OK)
        return RA_RESULT_OK;
    if (result == RC_CANCELLED)
        return RA_RESULT_CANCELLED;
    return RA_RESULT_FAILED;
}

TReqGenerator* TRAPlugin::FindGenerator(const std::string& identifier) const
{
    for (const auto& generator : m_generators)
        if (generator && generator->Identifier() == identifier)
            return generator.get();
    return nullptr;
}

int TRAPlugin::ParseHcaFlag(const std::string& parameters)
{
    // Lines of key=value; a later line with the same key replaces the value.
    std::vector<std::string> lines;
    SplitAll(parameters, "\n", lines);
    int hca = 0;
    for (const std::string& line : lines) {
        std::string key;
        std::string value;
        if (SplitOnce(line, "=", key, value) && key == "HCA")
            hca = value == "TRUE" ? 1 : 0;
    }
    return hca;
}

void TRAPlugin::BuildDummyList()
{
    m_generators.clear();
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    PluginProductVersion(major, minor);
    AppendGenerator<TReqGenDummy>(m_generators, major, minor);
}

void TRAPlugin::AppendVirtualGenerators()
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    PluginProductVersion(major, minor);
    AppendGenerator<TReqGenActivation>(m_generators, major, minor);
    AppendGenerator<TReqGenReactivation>(m_generators, major, minor);
}

void TRAPlugin::Describe(const TReqGenerator& generator, CString* id, std::uint32_t* major,
                         std::uint32_t* minor, int* kind, CString* flags)
{
    const GeneratorDescriptor& d = generator.Descriptor();
    Assign(id, d.identifier);
    Store(major, d.majorVersion);
    Store(minor, d.minorVersion);
    Store(kind, d.kind);
    Assign(flags, d.flagText);
}

} // namespace quendel
