// Result codes of the message layer. They never leave the protocol subsystem: TRaMssClient turns
// them into the plug-in codes RC_SERVER_REFUSED (121, the server refused the command) and
// RC_ANSWER_FAILED (122, anything else).
#pragma once

namespace quendel {

namespace ProtocolCode {

inline constexpr int Ok = 0;
inline constexpr int ServerRefused = 1120;   ///< status "error"; detail: code ": " message
inline constexpr int CreateRoot = 1130;      ///< creating the root element failed
inline constexpr int NotXml = 1132;          ///< the received bytes are not a loadable document
inline constexpr int AddBody = 1133;         ///< adding Body or a command element failed
inline constexpr int AddRequest = 1134;      ///< adding Request failed, or Body not found
inline constexpr int NoAnswer = 1135;        ///< /TIVRA/Answer or product attributes missing
inline constexpr int NoHeader = 1136;        ///< Header, Header/Type or Header/SubType missing
inline constexpr int NoBodyStatus = 1137;    ///< Body or its status attribute missing
inline constexpr int NoOk = 1138;            ///< /TIVRA/Answer/Body/OK missing with status ok
inline constexpr int NoError = 1139;         ///< status "error" without an Error element
inline constexpr int UnknownStatus = 1140;   ///< status neither "ok" nor "error"
inline constexpr int TypeMismatch = 1141;    ///< type differs from "MssRaCom"
inline constexpr int SubTypeMismatch = 1142; ///< sub type differs from the command sent
inline constexpr int ProductMismatch = 1143; ///< product_name differs from "Kavisto"
inline constexpr int AddHeader = 1144;       ///< adding Header, AnswerFormat or Language failed
inline constexpr int MissingOkChild = 1161;  ///< a required child of OK is missing

} // namespace ProtocolCode

} // namespace quendel
