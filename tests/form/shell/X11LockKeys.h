// Sets the lock keys of the X server the tests run on (Xvfb), as pressing them would.
#pragma once

/// Locks or unlocks Caps Lock and Num Lock on the server of $DISPLAY; false without a server.
bool SetX11LockKeys(bool capsLock, bool numLock);
