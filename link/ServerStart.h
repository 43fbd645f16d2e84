#pragma once

namespace lustrane::link {

// Lets the application build a RemoteHostAdapter for "-server:" and
// "-clientpid:", and removes link objects that dead runs left behind.
void installServerStart();

} // namespace lustrane::link
