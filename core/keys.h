#pragma once
// The global keyboard state: per key, whether it is held and whether it was
// pressed since the previous query of that key, over the host's key feed.
#include <functional>

#include "core/types.h"
#include "host/host.h"

namespace core {

// Bit 15 while the key is held, bit 0 when it was pressed since the previous
// query of that same key; no other bits.
Integer GetAsyncKeyState(int vk);
// Bit 15 alone: whether the key is held now. A press since the last query
// stays for that query's successor to take.
bool KeyIsDown(int vk);

// The run time's Sleep calls it as it returns: see host::KeyFeed::ThreadWasAway.
void KeysAfterSleep();

// Key activity: called whenever the feed learns that a key went down or up,
// or that it must read the keyboard afresh. A timer that stops while nothing
// can change (a waiting game with no key held) restarts from it. There is
// one listener; an empty function removes it. It runs on the user-interface
// thread, mostly from inside the host's event handling, so it must not
// block; and it must not query keys, which would take the press the game is
// waiting for.
void SetKeyActivityListener(std::function<void()> listener);

// What the host tells the keys (core::UseHost hands it over).
host::KeyEvents& KeyActivityEvents();

}  // namespace core
