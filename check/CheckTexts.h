// The connection check's texts in Czech and English.
#pragma once

#include <initializer_list>
#include <string>

namespace quendel::check {

/// Report languages (the plug-in's numbering: 0 Czech, 1 English).
constexpr int CHECK_LANG_CZECH = 0;
constexpr int CHECK_LANG_ENGLISH = 1;

enum class TCheckText
{
    // Step titles.
    StepConfiguration,
    StepResolve,
    StepProxy,
    StepTcp,
    StepTls,
    StepClientCertificate,
    StepHttp,
    StepApplication,
    StepClock,
    // Report frame.
    ReportTitle,
    SettingToChange,
    SummaryPassed,
    SummaryWarnings,
    SummaryFailed,
    // Configuration.
    FileRead,
    FileMissing,
    FileNotRegular,
    FileTooLarge,
    FileUnreadable,
    HostFile,
    SharedFile,
    ConfigRead,
    HostFileNotRead,
    ValueUrl,
    ValueTimeout,
    ValueCaFile,
    ValueCaSystem,
    ValueProxySystem,
    ValueProxySystemNone,
    ValueProxyDirect,
    ValueProxyNamed,
    ValueClientCertificate,
    ValueNone,
    ValueIgnoreErrors,
    UrlEmpty,
    UrlInvalid,
    UrlNotEncrypted,
    CaFileUnusable,
    // Name resolution.
    ResolvedAddresses,
    AddressLiteral,
    ResolveFailed,
    ResolvedByProxy,
    // Proxy.
    ProxyNotUsed,
    ProxyUnreachable,
    ProxyTunnelAccepted,
    ProxyWantsLogin,
    ProxyRefusedLogin,
    ProxyRefusedTunnel,
    ProxyNotTried,
    // TCP.
    TcpConnected,
    TcpRefused,
    TcpTimedOut,
    TcpFailed,
    TcpThroughProxy,
    TcpProxyCannotReach,
    // TLS.
    TlsNotUsed,
    TlsOk,
    TlsChainCaFile,
    TlsChainSystem,
    TlsUnknownCa,
    TlsWrongName,
    TlsDates,
    TlsOtherDefect,
    TlsIgnoredByOption,
    TlsOperatorWouldBeAsked,
    TlsExpiresSoon,
    TlsHandshakeFailed,
    TlsCertificateSubject,
    TlsCertificateIssuer,
    TlsCertificateValidity,
    TlsCertificateFingerprint,
    SettingServerCertificate,
    SettingClock,
    SettingClientCertificate,
    // Client certificate.
    ClientNoneNotAsked,
    ClientNotAsked,
    ClientAccepted,
    ClientMissing,
    ClientRefused,
    ClientCannotLoad,
    ClientKeyCannotLoad,
    ClientKeyMismatch,
    ClientNotValid,
    // HTTP.
    HttpStatusOk,
    HttpLoginAccepted,
    HttpWantsLogin,
    HttpRefusedLogin,
    HttpNotFound,
    HttpStatusFailed,
    HttpContentTypeOdd,
    // Application.
    AppServerAnswered,
    AppNoError,
    AppQuestion,
    AppNotMss,
    AppExchangeFailed,
    // Clock.
    ClockOk,
    ClockOff,
    ClockNoDate,
    // Steps that did not run.
    NotRunEarlierFailure,
};

/// The text in `language` (anything but English is Czech).
const char* CheckText(TCheckText text, int language);

/// The text with "{1}", "{2}", ... replaced by the arguments in order.
std::string FormatCheckText(TCheckText text, int language,
                            std::initializer_list<std::string> arguments);

} // namespace quendel::check
