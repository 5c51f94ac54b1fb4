// Public host interface of the quendel plug-in (libquendel.so).
//
// A registration-office host loads the library, looks up the two entry points by name and drives
// the plug-in with numeric operation codes. Every argument is pointer-sized; what it points to
// depends on the operation (see the tables at the entry points below). The host owns every
// argument object; the plug-in reads the inputs and assigns the outputs.
//
// Language. This header needs C++17 or later and only the standard library; the plug-in itself
// is built as C++20. Host and plug-in exchange std::string objects (CString below), so both must
// use the same C++ standard library with the same string ABI (on Debian: libstdc++, the default
// _GLIBCXX_USE_CXX11_ABI).
//
// The host must be a Qt 6 Widgets application with a QApplication: the plug-in shows its dialogs
// and message boxes on the host's GUI thread, parented to the host's main window.
//
// Loading. Load the library with dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) and look up
// RA_CONTROL_DISPATCH_NAME and RA_CONTROL_DISPATCH_VIRTUAL_NAME with dlsym. The library must stay
// mapped until the process ends: load it with RTLD_NODELETE (dlclose then only drops the handle)
// or never unload it. Qt keeps pointers into the library after a call has returned: the meta
// objects of the plug-in's dialogs and the meta types registered for them, its compiled-in
// resources, and its static objects (the plug-in object with its generator list, the logger),
// whose destructors would otherwise run while the QApplication still refers to them.
//
// Calling order:
//   1. Construct the QApplication.
//   2. OP_INIT with the host window and the HostContext: the plug-in reads its options.
//   3. Optionally OP_GET_INFO and OP_GET_NAME for the plug-in's own entry. OP_GET_INFO rebuilds
//      the generator list, so it comes before step 4, never after it.
//   4. OP_VIRTUAL_INIT with the same window and context: it adds the activation and the
//      reactivation generator and reports how many it offers (n); OP_VIRTUAL_GET_INFO with the
//      indexes 0 to n - 1 and OP_VIRTUAL_GET_NAME with each identifier describe them.
//   5. OP_VIRTUAL_GENERATE with an identifier, once per request the operator asks for.
//   6. OP_TERM, before the QApplication is destroyed.
// The host window, the HostContext and the texts it points to stay alive from step 2 to the end
// of step 6.
//
// Threads. Every call is made on the thread that runs the QApplication, one call at a time. A
// generate call runs modal dialogs, so the host's event loop keeps running inside it: nothing
// that loop runs may call the plug-in until the generate call has returned. A call that comes in
// all the same is refused, not run: OP_INIT, OP_TERM, OP_GET_INFO, OP_GENERATE, OP_VIRTUAL_INIT
// and OP_VIRTUAL_GENERATE return -1 at once (and log why); OP_GET_NAME, OP_VIRTUAL_GET_INFO and
// OP_VIRTUAL_GET_NAME only read and are answered. The plug-in calls IHostWindow::SendMessage on
// that same thread, inside the host's call.
//
// Exceptions. Nothing is thrown across the entry points: whatever fails inside the plug-in
// becomes a return value (a failed generation also shows the operator its error box). The host's
// IHostWindow::SendMessage must not throw either; it is called from inside the plug-in.
//
// Arguments. Each entry point takes pointer-sized arguments; an operation reads and writes only
// the slots its comment below names, and leaves the others alone, so the host may pass null in
// them. A slot the operation uses must point to an object of the named type that the host owns.
// "CString*" out arguments are assigned, "int*" and "uint32_t*" ones stored into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class QWidget;

// ---------------------------------------------------------------------------------------------
// Version of this interface and of the plug-in that implements it
// ---------------------------------------------------------------------------------------------

#define QUENDEL_VERSION_MAJOR 1
#define QUENDEL_VERSION_MINOR 4
#define QUENDEL_VERSION_PATCH 0
#define QUENDEL_VERSION_BUILD 0
#define QUENDEL_VERSION_STRING "1.4.0.0"
/// One number for comparisons in the preprocessor: major, minor and patch in a byte each.
#define QUENDEL_VERSION                                                                            \
    ((QUENDEL_VERSION_MAJOR << 16) | (QUENDEL_VERSION_MINOR << 8) | QUENDEL_VERSION_PATCH)

// ---------------------------------------------------------------------------------------------
// Operation codes
// ---------------------------------------------------------------------------------------------

// RAControlDispatch
constexpr int OP_INIT = 100;     ///< p1: IHostWindow*, p2: HostContext*. Returns 0.
constexpr int OP_TERM = 101;     ///< Waits for a stopped exchange to end (at most a TLS key
                                 ///< agreement), deletes the logger. Returns 0.
constexpr int OP_GET_INFO = 102; ///< Rebuilds the list as the plug-in's own entry; p1 CString* id,
                                 ///< p2 uint32_t* major, p3 uint32_t* minor, p4 int* kind,
                                 ///< p5 CString* flag text. Returns 0 or -1.
constexpr int OP_GET_NAME = 103; ///< p1 CString* name, p2 CString* group, p3 int* number.
constexpr int OP_GENERATE = 110; ///< Runs the default generator (QUENDEL once OP_VIRTUAL_INIT
                                 ///< has run). p1 unused, p2 const CString* output path, p3
                                 ///< CString* (emptied), p4 int* (set to 0), p5 CString*
                                 ///< (emptied), p6 const CString* parameter text (may be null).
                                 ///< Returns 0, 2 or -1 (see the return values below).

// RAControlDispatchVirtual (the operation code is the SECOND argument)
constexpr int OP_VIRTUAL_INIT = 200;     ///< p2 IHostWindow*, p3 HostContext*, p4 int* number of
                                         ///< virtual generators. Returns 0.
constexpr int OP_VIRTUAL_GET_INFO = 201; ///< p0: index passed by value (RAIndexArg), p2 CString*
                                         ///< id, p3 uint32_t* major, p4 uint32_t* minor, p5 int*
                                         ///< kind, p6 CString* flag text. Returns 0 or -1.
constexpr int OP_VIRTUAL_GET_NAME = 202; ///< p0 const CString* id, p2 CString* name, p3 CString*
                                         ///< group, p4 int* number. Returns 0 or -1.
constexpr int OP_VIRTUAL_GENERATE = 203; ///< p0 const CString* id, p2 unused, p3 const CString*
                                         ///< output path, p4 CString* (emptied), p5 int* (set to
                                         ///< 0), p6 CString* (emptied), p7 const CString*
                                         ///< parameter text (may be null): lines KEY=VALUE;
                                         ///< HCA=TRUE marks a request of an HCA. Returns 0, 2
                                         ///< or -1 (see the return values below).

// Return values of both entry points.
//
// A generation (OP_GENERATE, OP_VIRTUAL_GENERATE) returns exactly one of 0, 2 and -1:
//   0   the certificate-request document is written to the output path;
//   2   the operator cancelled (closed the form, cancelled a dialog or the request); no message
//       was shown and the output file is not written;
//   -1  it failed: the plug-in has already shown the operator one error box with the reason
//       (an unknown identifier is only logged), and the output file is not written.
// The descriptor operations return 0 or -1 (-1: no generator at that index or with that
// identifier; the reason goes to the log). OP_INIT, OP_TERM and OP_VIRTUAL_INIT return 0. Any
// operation code not listed returns 4 and does nothing.
constexpr int RA_RESULT_OK = 0;
constexpr int RA_RESULT_CANCELLED = 2;
constexpr int RA_RESULT_FAILED = -1;
constexpr int RA_RESULT_NOT_OFFERED = 4; ///< operation code unknown to the plug-in

// ---------------------------------------------------------------------------------------------
// Window messages sent to the host's main window (synchronously, on the GUI thread)
// ---------------------------------------------------------------------------------------------

constexpr unsigned WM_USER_BASE = 0x0400;
/// A log line: wParam 0, lParam = const char* (UTF-8, NUL-terminated, valid during the call).
constexpr unsigned WM_HOST_LOG = WM_USER_BASE + 105; // 1129
/// Status text: wParam HOST_STATUS_SHOW with lParam = const char* text, or HOST_STATUS_CLEAR with
/// lParam 0.
constexpr unsigned WM_HOST_STATUS = WM_USER_BASE + 106; // 1130
constexpr std::uintptr_t HOST_STATUS_SHOW = 1;
constexpr std::uintptr_t HOST_STATUS_CLEAR = 2;

static_assert(WM_HOST_LOG == 1129 && WM_HOST_STATUS == 1130);

// ---------------------------------------------------------------------------------------------
// Host string
// ---------------------------------------------------------------------------------------------

/// The host's string object (narrow, UTF-8). The plug-in assigns the out strings and reads the in
/// strings; the host owns them. Both sides must be built with the same C++ standard library.
class CString
{
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}

    CString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator=(const std::string& text)
    {
        m_text = text;
        return *this;
    }

    const char* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const std::string& Str() const { return m_text; }

    bool operator==(const CString& other) const { return m_text == other.m_text; }
    bool operator!=(const CString& other) const { return m_text != other.m_text; }

private:
    std::string m_text;
};

// ---------------------------------------------------------------------------------------------
// Host window
// ---------------------------------------------------------------------------------------------

/// The host's main window as the plug-in sees it. The host implements it and passes a pointer
/// with OP_INIT / OP_VIRTUAL_INIT; the object must outlive every later call.
class IHostWindow
{
public:
    virtual ~IHostWindow() = default;

    /// Handles a message synchronously and returns when the host has handled it (like
    /// SendMessage). Called on the GUI thread; the text behind lParam is valid only during the
    /// call.
    virtual std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam) = 0;

    /// The widget that owns the plug-in's modal dialogs and message boxes (may be null).
    virtual QWidget* MainWidget() { return nullptr; }
};

// ---------------------------------------------------------------------------------------------
// Operator certificate and host context
// ---------------------------------------------------------------------------------------------

/// The logged-in operator's certificate and private key, both PEM text (NUL-terminated). The
/// plug-in keeps its own copy for the duration of a generation; the key may be null when the
/// certificate is only to be shown.
struct OperatorCertificate
{
    const char* certificatePem = nullptr;
    const char* privateKeyPem = nullptr;
};

/// The host's record, kept alive by the host from OP_INIT / OP_VIRTUAL_INIT to the end of the last
/// generate call. Pointer-sized slots: slot 1 configuration file path, slot 7 form-program
/// folder, slot 11 operator certificate (may be null). The other slots are reserved and never
/// read; set them to null. The plug-in never writes the record.
///
/// The form-program folder is put directly in front of the program's file name (the
/// configuration's RAPLUGIN_KAVISTO_NUBRIX, "ostrel"), so it normally ends in '/': "/usr/bin/".
/// A text that names an existing folder without the '/' counts as that folder; any other text
/// is used as it is; with an empty one the program is looked up on the PATH.
/// The pkg-config variable formprogramdir and the CMake variable QUENDEL_FORM_PROGRAM_DIR give
/// the installed folder with its '/'.
struct HostContext
{
    void* reserved0 = nullptr;
    const char* configPath = nullptr; ///< slot 1: host configuration file (INI)
    void* reserved2to6[5] = {};
    const char* formProgramDir = nullptr; ///< slot 7: folder of the form program, ending in '/'
    void* reserved8to10[3] = {};
    const OperatorCertificate* operatorCertificate = nullptr; ///< slot 11
};

static_assert(offsetof(HostContext, configPath) == 1 * sizeof(void*));
static_assert(offsetof(HostContext, formProgramDir) == 7 * sizeof(void*));
static_assert(offsetof(HostContext, operatorCertificate) == 11 * sizeof(void*));

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------

/// Passes an unsigned index by value in an argument slot (OP_VIRTUAL_GET_INFO's p0).
inline void* RAIndexArg(std::uint32_t index)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

extern "C" {
/// Operations 100-110. Unknown operation codes return 4.
__attribute__((visibility("default"))) int
RAControlDispatch(std::intptr_t op, void* p1, void* p2, void* p3, void* p4, void* p5, void* p6);

/// Operations 200-203; the operation code is the second argument. Unknown codes return 4.
__attribute__((visibility("default"))) int RAControlDispatchVirtual(void* p0, std::intptr_t op,
                                                                    void* p2, void* p3, void* p4,
                                                                    void* p5, void* p6, void* p7);
}

/// Types and names for dlsym.
using RAControlDispatchFn = int (*)(std::intptr_t, void*, void*, void*, void*, void*, void*);
using RAControlDispatchVirtualFn = int (*)(void*, std::intptr_t, void*, void*, void*, void*, void*,
                                           void*);
constexpr const char* RA_CONTROL_DISPATCH_NAME = "RAControlDispatch";
constexpr const char* RA_CONTROL_DISPATCH_VIRTUAL_NAME = "RAControlDispatchVirtual";
