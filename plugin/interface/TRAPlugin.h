// The plug-in's single global object: the host window and context, the options and the list of
// request generators, and the work behind every operation of the two entry points.
#pragma once

#include "plugin/interface/PluginConfig.h"
#include "plugin/interface/TReqGenerator.h"
#include "plugin/transport/TExchangeEngine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CString;
class IHostWindow;
struct HostContext;

namespace quendel {

class TRAPlugin
{
public:
    TRAPlugin();
    ~TRAPlugin();

    TRAPlugin(const TRAPlugin&) = delete;
    TRAPlugin& operator=(const TRAPlugin&) = delete;

    /// The one instance, from library load to unload.
    static TRAPlugin& Instance();

    /// RAControlDispatch: operations 100-110, 4 for any other code.
    int Dispatch(std::intptr_t op, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6);
    /// RAControlDispatchVirtual: operations 200-203, 4 for any other code.
    int DispatchVirtual(void* p0, std::intptr_t op, void* p2, void* p3, void* p4, void* p5,
                        void* p6, void* p7);

    /// The common generation step: finds the generator, hands it the certificate, the HCA flag
    /// and the form-program directory, lets it read its settings (119 on failure), runs
    /// GetRequest, clears the host status and shows the one error box. Returns 0, 2 (cancelled)
    /// or -1.
    int GenerateRequest(const std::string& identifier, const CString* outputPath, CString* outA,
                        int* outInt, CString* outB, const CString* parameters);

    /// The first generator whose identifier equals `identifier` exactly, or null.
    TReqGenerator* FindGenerator(const std::string& identifier) const;
    const std::vector<std::unique_ptr<TReqGenerator>>& Generators() const { return m_generators; }
    const std::string& DefaultIdentifier() const { return m_defaultIdentifier; }
    const TPluginOptions& Options() const { return m_options; }

    /// HCA flag of a parameter text: 1 when the key "HCA" has exactly the value "TRUE".
    static int ParseHcaFlag(const std::string& parameters);

private:
    int Init(IHostWindow* window, const HostContext* context);
    int GetInfo(CString* id, std::uint32_t* major, std::uint32_t* minor, int* kind, CString* flags);
    int GetName(CString* name, CString* group, int* number);
    int VirtualInit(IHostWindow* window, const HostContext* context, int* count);
    int VirtualGetInfo(std::uint32_t index, CString* id, std::uint32_t* major, std::uint32_t* minor,
                       int* kind, CString* flags);
    int VirtualGetName(const CString* id, CString* name, CString* group, int* number);

    void BuildDummyList();
    void AppendVirtualGenerators();
    static void Describe(const TReqGenerator& generator, CString* id, std::uint32_t* major,
                         std::uint32_t* minor, int* kind, CString* flags);

    /// The thread of this instance's exchanges with the server (first, so that it ends last).
    TExchangeEngine m_engine;
    IHostWindow* m_hostWindow = nullptr;
    const HostContext* m_hostContext = nullptr;
    TPluginOptions m_options;
    std::string m_defaultIdentifier;
    std::vector<std::unique_ptr<TReqGenerator>> m_generators;
};

} // namespace quendel
