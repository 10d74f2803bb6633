// The setup launcher: brings a running setup engine forward, or copies the engine and its
// script from the installation disk into the Windows directory and starts it.
#pragma once

namespace karsel::setup {

// The guard keyword that the setup engine expects as its first argument.
inline constexpr const char* kGuardKeyword = "QXSET";
inline constexpr const char* kEngineClass = "INSTXAPP";
inline constexpr unsigned kCopyBufferSize = 16384;

// The whole program: the show state it was started with goes on to the engine. Returns 0.
int RunSetup(int showState);

}  // namespace karsel::setup
