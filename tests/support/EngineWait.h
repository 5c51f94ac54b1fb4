// How long a test waits for the web engine to answer before it calls the answer lost.
#pragma once

namespace testsupport {

// Page work runs in the engine's own processes; on a machine whose cores are all busy it can take
// much longer than QTest's default of 5 s. This bounds a page that never answers, not its speed.
constexpr int ENGINE_ANSWER_MS = 30000;

} // namespace testsupport
