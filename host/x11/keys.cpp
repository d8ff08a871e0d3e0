// The keyboard as the X server sees it, whichever window has the focus, read
// on a connection of its own where the keys are asked for.
#include "host/x11/keys.h"

#include <sys/uio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// X11's headers define macros that clash with other headers: they come last.
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>
#include <X11/Xlib.h>

namespace host::x11 {
namespace {

// The three XInput requests the keys make go out on xcb's own request path,
// in the layouts of the extension's header: its library is code that only
// this process would map, loaded at every start for them.
xcb_extension_t g_xinput = {"XInputExtension", 0};
// XKB's events are only recognised here, by the extension's first event
// number and the kind in each event's second byte.
xcb_extension_t g_xkb = {"XKEYBOARD", 0};
constexpr std::uint8_t kXkbNewKeyboardNotify = 0, kXkbMapNotify = 1;

// Sends one request of the extension: `request` starts with the four header
// bytes that xcb fills in and is padded to whole words.
unsigned SendXI(xcb_connection_t* c, std::uint8_t minor, void* request, std::size_t size, bool answered) {
  const xcb_protocol_request_t kind{1, &g_xinput, minor, static_cast<std::uint8_t>(answered ? 0 : 1)};
  iovec parts[3] = {{}, {}, {request, size}};  // xcb may use the two before the request
  return xcb_send_request(c, answered ? XCB_REQUEST_CHECKED : 0, parts + 2, &kind);
}

// The answer to an answered request, or null after an error.
template <class Reply>
Reply* Wait(xcb_connection_t* c, unsigned sequence) {
  xcb_generic_error_t* error = nullptr;
  void* reply = xcb_wait_for_reply(c, sequence, &error);
  std::free(error);
  return static_cast<Reply*>(reply);
}

unsigned QueryVersion(xcb_connection_t* c, std::uint16_t major, std::uint16_t minor) {
  xcb_input_xi_query_version_request_t request{};
  request.major_version = major;
  request.minor_version = minor;
  return SendXI(c, XCB_INPUT_XI_QUERY_VERSION, &request, sizeof request, true);
}

unsigned GetSelectedEvents(xcb_connection_t* c, xcb_window_t window) {
  xcb_input_xi_get_selected_events_request_t request{};
  request.window = window;
  return SendXI(c, XCB_INPUT_XI_GET_SELECTED_EVENTS, &request, sizeof request, true);
}

// `masks`: each mask's header, then its words.
void SelectEvents(xcb_connection_t* c, xcb_window_t window, std::uint16_t count, const std::vector<std::uint32_t>& masks) {
  xcb_input_xi_select_events_request_t head{};
  head.window = window;
  head.num_mask = count;
  static_assert(sizeof head % 4 == 0);
  std::vector<std::uint32_t> request(sizeof head / 4);
  std::memcpy(request.data(), &head, sizeof head);
  request.insert(request.end(), masks.begin(), masks.end());
  SendXI(c, XCB_INPUT_XI_SELECT_EVENTS, request.data(), request.size() * 4, false);
}

struct KeyMap {
  int vk;
  xcb_keysym_t syms[2];
};
// The keys the game polls, by their virtual key codes.
constexpr KeyMap kKeys[] = {
    {13, {XK_Return, XK_KP_Enter}}, {27, {XK_Escape, 0}},     {32, {XK_space, 0}},         {37, {XK_Left, XK_KP_Left}},
    {38, {XK_Up, XK_KP_Up}},        {39, {XK_Right, XK_KP_Right}}, {40, {XK_Down, XK_KP_Down}},
};

// Every event carries the number of the last request the server had handled
// when it made the event. The numbers grow by one per request and wrap.
bool AtOrAfter(std::uint32_t serial, std::uint32_t than) { return static_cast<std::int32_t>(serial - than) >= 0; }

// Each mask of an XInput selection: its device, then its words.
using Masks = std::map<std::uint16_t, std::vector<std::uint32_t>>;

void SelectMasks(xcb_connection_t* c, xcb_window_t window, const Masks& masks) {
  std::vector<std::uint32_t> request;  // each mask: its header, then its words
  for (const auto& [device, words] : masks) {
    const xcb_input_event_mask_t header{device, static_cast<std::uint16_t>(words.size())};
    static_assert(sizeof header == sizeof(std::uint32_t));
    request.emplace_back();
    std::memcpy(&request.back(), &header, sizeof header);
    request.insert(request.end(), words.begin(), words.end());
  }
  SelectEvents(c, window, static_cast<std::uint16_t>(masks.size()), request);
}

// Which keys are down and which went down comes from the raw key events of
// a connection of the feed's own, read where the keys are asked for: at the
// first query after each pass of the event loop (or after the thread slept),
// one read of the socket, and nothing at all while no query comes. So a key
// event in play wakes nobody: neither the toolkit's X reader thread nor the
// event loop, as the toolkit's own connection would for each press and each
// release. The server's key map is read only at the start and when a
// keyboard comes or goes or is switched off (a console switch takes the
// keyboard away without the releases).
//
// While no timer runs (a waiting game asleep, a paused one), nothing asks;
// then the toolkit's connection takes the raw key events too, so that each
// wakes the event loop, is read at once and told to the listener. The
// program's own windows ask for no key events of their own (WindowMade):
// every key is read here.
//
// The key codes that give each key come from the server's key map, and
// follow it when it changes: xmodmap's changes come as a core MappingNotify,
// which every client gets, and as XKB's map notify; a whole keymap loaded
// (setxkbmap) comes as XKB's new keyboard notify alone. The toolkit selects
// both of XKB's on this connection for its own keyboard. The map is read
// again at the next key event or query after such a notice: a change comes
// as a burst of them, and the key events after it need the new codes.
//
// Grabs hide nothing: from XInput 2.1 on the server sends raw events to every
// client that selected them, during another client's keyboard grab too, and
// during one of the toolkit's own, which it only ever takes on its own
// windows. Only a grab of the root window by this same connection would
// withhold them, and nothing here makes one.
class X11Keys : public XInputKeys {
 public:
  // `mapping` and `keymap` were asked for on `own` (the keymap after the raw
  // key events were selected there) and `selected` on `toolkit` already, so
  // that their answers came in the same wait as the others'.
  X11Keys(xcb_connection_t* toolkit, xcb_connection_t* own, xcb_window_t root, std::uint8_t xiOpcode,
          int xkbFirstEvent, xcb_get_keyboard_mapping_cookie_t mapping, unsigned selected,
          xcb_query_keymap_cookie_t keymap, std::function<void()> activity)
      : c_(toolkit), own_(own), root_(root), xi_(xiOpcode), xkbEvent_(xkbFirstEvent), activity_(std::move(activity)) {
    LoadKeyCodes(mapping);
    ReadToolkitSelection(selected);
    SelectOnToolkit();
    ReadKeyMap(keymap);
    // Presses made before the start do not count.
    for (std::uint32_t& s : takenAt_) s = mapSerial_;
  }
  ~X11Keys() override { xcb_disconnect(own_); }
  X11Keys(const X11Keys&) = delete;
  X11Keys& operator=(const X11Keys&) = delete;

  bool IsHeld(int vk) override {
    if (vk < 0 || vk >= 256) return false;
    Refresh();
    for (std::uint8_t c : codes_[vk])
      if (held_[c]) return true;
    return false;
  }

  // The rules read sixteen keys a tick: one call each.
  KeyState Query(int vk) override {
    if (vk < 0 || vk >= 256) return {false, false};
    Refresh();
    KeyState k{false, false};
    for (std::uint8_t c : codes_[vk]) {
      k.held = k.held || held_[c];
      k.pressed = k.pressed || pressed_[c];
      pressed_[c] = false;
    }
    takenAt_[vk] = mapSerial_;
    return k;
  }

  // What the thread slept through waits in the socket: the next query reads it.
  void ThreadWasAway() override { unread_ = true; }

  void LoopAwake() override { unread_ = true; }

  void WindowMade(std::uint32_t window) override { windows_.push_back({window, xcb_get_window_attributes(c_, window)}); }

  void Take(const void* message) override {
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    const int type = ev->response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY || (type == xkbEvent_ && (ev->pad0 == kXkbNewKeyboardNotify ||
                                                             ev->pad0 == kXkbMapNotify))) {
      if (type != XCB_MAPPING_NOTIFY ||
          static_cast<const xcb_mapping_notify_event_t*>(message)->request == XCB_MAPPING_KEYBOARD) {
        codesStale_ = true;
        activity_();
      }
      return;
    }
    if (type != XCB_GE_GENERIC) return;
    const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
    if (ge->extension != xi_) return;
    switch (ge->event_type) {
      case XCB_INPUT_RAW_KEY_PRESS:
      case XCB_INPUT_RAW_KEY_RELEASE:
        // Only while no timer runs: the same event waits on the feed's own
        // connection, read now so that nothing piles up there. One that has
        // not come yet is read at the next query.
        if (!Read()) {
          unread_ = true;
          activity_();
        }
        break;
      case XCB_INPUT_HIERARCHY:
        stale_ = true;
        activity_();
        break;
      default:
        break;
    }
  }

 private:
  void Key(std::uint32_t code, bool down, std::uint32_t serial) {
    FollowKeyMap();
    if (code >= 256 || vkOf_[code] < 0) return;
    // An event the server made before the map was read is already in it.
    if (AtOrAfter(serial, mapSerial_)) held_[code] = down;
    // A press the server made before the map read that came before the key's
    // latest query was that query's to see.
    if (down && AtOrAfter(serial, takenAt_[vkOf_[code]])) pressed_[code] = true;
    activity_();
  }

  // Every event the feed's connection holds: one read of its socket, then
  // what that read brought. Whether a key event was among them.
  bool Read() {
    unread_ = false;
    bool keys = false;
    for (xcb_generic_event_t* ev = xcb_poll_for_event(own_); ev; ev = xcb_poll_for_queued_event(own_)) {
      // Every client is told of a new key map, this connection too, and here
      // in order with the key events that need the new codes.
      if ((ev->response_type & 0x7F) == XCB_MAPPING_NOTIFY &&
          reinterpret_cast<const xcb_mapping_notify_event_t*>(ev)->request == XCB_MAPPING_KEYBOARD)
        codesStale_ = true;
      if ((ev->response_type & 0x7F) == XCB_GE_GENERIC) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
        if (ge->extension == xi_ &&
            (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE)) {
          const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(ev);
          Key(raw->detail, ge->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->full_sequence);
          keys = true;
        }
      }
      std::free(ev);
    }
    return keys;
  }

  void Refresh() {
    if (unread_) Read();
    FollowKeyMap();
    if (!stale_) return;
    stale_ = false;
    ReadKeyMap();
  }

  void FollowKeyMap() {
    if (!codesStale_) return;
    codesStale_ = false;
    const xcb_setup_t* setup = xcb_get_setup(own_);
    LoadKeyCodes(xcb_get_keyboard_mapping(own_, setup->min_keycode,
                                          static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)));
  }

  // The program's windows made since the last wait ask for no key events;
  // then the toolkit's connection takes the raw key events exactly while no
  // timer runs.
  void BeforeTheLoopWaits(bool ticksRunning) override {
    for (const auto& [w, cookie] : windows_) {
      if (xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c_, cookie, nullptr)) {
        const std::uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        if (a->your_event_mask & keys) {
          const std::uint32_t mask = a->your_event_mask & ~keys;
          xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
        }
        std::free(a);
      }
    }
    const bool flush = !windows_.empty();
    windows_.clear();
    const bool watch = !ticksRunning;
    if (watch == watching_) {
      if (flush) xcb_flush(c_);
      return;
    }
    watching_ = watch;
    SelectOnToolkit();
    if (!watch) {
      xcb_flush(c_);
      return;
    }
    // Every key event the server makes once it has the selection reaches the
    // toolkit's connection and wakes the loop; the ones it made before are
    // all on the feed's own connection once it has answered there too.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    std::free(xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr));
    // The listener may switch a timer on: the loop has not yet worked out
    // how long it waits.
    Read();
  }

  void ReadKeyMap() { ReadKeyMap(xcb_query_keymap(own_)); }

  void ReadKeyMap(xcb_query_keymap_cookie_t cookie) {
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(own_, cookie, nullptr);
    if (!reply) return;  // the connection is gone; the toolkit ends the program
    mapSerial_ = cookie.sequence;
    for (int c = 0; c < 256; ++c) held_[c] = (reply->keys[c / 8] >> (c % 8)) & 1;
    std::free(reply);
  }

  // The first key code that gives each key's symbol, looked up column by
  // column as Xlib does.
  void LoadKeyCodes(xcb_get_keyboard_mapping_cookie_t mapping) {
    for (Codes& codes : codes_) codes.count = 0;
    for (int& vk : vkOf_) vk = -1;
    const xcb_setup_t* setup = xcb_get_setup(own_);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(own_, mapping, nullptr);
    if (!reply) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    auto codeOf = [&](xcb_keysym_t sym) -> int {
      for (int col = 0; col < perCode; ++col)
        for (int i = 0; i < count; ++i)
          if (syms[i * perCode + col] == sym) return first + i;
      return -1;
    };
    for (const KeyMap& k : kKeys) {
      for (xcb_keysym_t sym : k.syms) {
        if (sym == 0) continue;
        const int code = codeOf(sym);
        if (code < 0 || code >= 256 || vkOf_[code] >= 0) continue;
        Codes& codes = codes_[k.vk];
        codes.code[codes.count++] = static_cast<std::uint8_t>(code);
        vkOf_[code] = k.vk;
      }
    }
    std::free(reply);
  }

  // Selections are per client, window and device: the toolkit's own ones on
  // the root window are read first and kept.
  void ReadToolkitSelection(unsigned selected) {
    if (auto* reply = Wait<xcb_input_xi_get_selected_events_reply_t>(c_, selected)) {
      // Each mask: its device and length in words, then its words; read no
      // further than the answer's own length.
      const auto* at = reinterpret_cast<const std::uint8_t*>(reply + 1);
      const std::uint8_t* end = at + std::size_t{reply->length} * 4;
      for (int i = 0; i < reply->num_masks && end - at >= 4; ++i) {
        xcb_input_event_mask_t head;
        std::memcpy(&head, at, sizeof head);
        at += sizeof head;
        if (static_cast<std::size_t>(end - at) < std::size_t{head.mask_len} * 4) break;
        std::vector<std::uint32_t>& words = toolkitMasks_[head.deviceid];
        words.resize(head.mask_len);
        std::memcpy(words.data(), at, words.size() * 4);
        at += words.size() * 4;
      }
      std::free(reply);
    }
  }

  // The toolkit's own selection on the root window, with changes of the
  // devices, and the raw key events while watching.
  void SelectOnToolkit() {
    Masks masks = toolkitMasks_;
    auto add = [&](std::uint16_t device, std::uint32_t bits) {
      std::vector<std::uint32_t>& words = masks[device];
      if (words.empty()) words.push_back(0);
      words[0] |= bits;
    };
    add(XCB_INPUT_DEVICE_ALL, XCB_INPUT_XI_EVENT_MASK_HIERARCHY);
    // An empty mask takes a selection away.
    add(XCB_INPUT_DEVICE_ALL_MASTER, watching_ ? XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                                                     XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
                                               : 0);
    SelectMasks(c_, root_, masks);
  }

  xcb_connection_t* c_;    // the toolkit's
  xcb_connection_t* own_;  // the feed's own, where the keys are read
  xcb_window_t root_;
  std::uint8_t xi_;
  int xkbEvent_;  // XKB's first event number; -1 without XKB
  bool codesStale_ = false;
  std::function<void()> activity_;
  // Per key: the key codes that give it, at most one per symbol. Asked some
  // sixteen times a tick, so kept in place rather than behind a pointer.
  struct Codes {
    std::uint8_t count = 0;
    std::uint8_t code[2] = {};
    const std::uint8_t* begin() const { return code; }
    const std::uint8_t* end() const { return code + count; }
  };
  Codes codes_[256];
  static_assert(sizeof(KeyMap::syms) / sizeof(KeyMap::syms[0]) == sizeof(Codes::code));
  int vkOf_[256];
  bool held_[256] = {};
  bool pressed_[256] = {};
  bool stale_ = false;
  // The loop has passed, or the thread slept, since the socket was last read.
  bool unread_ = true;
  // Whether the toolkit's connection takes the raw key events.
  bool watching_ = false;
  std::uint32_t mapSerial_ = 0;
  // Per key: the map read that came before the key's latest query.
  std::uint32_t takenAt_[256] = {};
  Masks toolkitMasks_;
  std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> windows_;
};

}  // namespace

xcb_connection_t* ConnectToTheSameDisplay(::_XDisplay* display) {
  xcb_connection_t* c = xcb_connect(display ? XDisplayString(display) : nullptr, nullptr);
  if (!xcb_connection_has_error(c)) return c;
  xcb_disconnect(c);
  return nullptr;
}

std::unique_ptr<XInputKeys> MakeXInputKeys(xcb_connection_t* c, xcb_connection_t* own,
                                           std::function<void()> activity) {
  if (!c || !own || xcb_connection_has_error(own)) {
    if (own) xcb_disconnect(own);
    return nullptr;
  }
  // Two waits: the extension on the feed's connection (asked as soon as it
  // answered, PrepareKeyFeedConnection), then the version there, which
  // answers the rest on both connections too.
  xcb_prefetch_extension_data(c, &g_xinput);
  xcb_prefetch_extension_data(c, &g_xkb);
  xcb_prefetch_extension_data(own, &g_xinput);
  const xcb_setup_t* setup = xcb_get_setup(own);
  const xcb_get_keyboard_mapping_cookie_t mapping = xcb_get_keyboard_mapping(
      own, setup->min_keycode, static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_query_extension_reply_t* xi = xcb_get_extension_data(own, &g_xinput);
  if (!xi || !xi->present) {
    xcb_discard_reply(own, mapping.sequence);
    xcb_disconnect(own);
    return nullptr;
  }
  // 2.2, whatever the toolkit asked for before: raw events are then sent
  // during other clients' grabs as well. The server keeps the highest version
  // a client announced. The selection and the keymap go with it: a server
  // without XInput 2 refuses the selection, and the feed is not made then.
  // The keymap is read after the selection, so that every key event after
  // the state it gives comes to this connection.
  const unsigned version = QueryVersion(own, 2, 2);
  SelectMasks(own, root, {{XCB_INPUT_DEVICE_ALL_MASTER,
                           {XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE}}});
  const xcb_query_keymap_cookie_t keymap = xcb_query_keymap(own);
  xcb_flush(own);
  const unsigned selected = GetSelectedEvents(c, root);
  auto* reply = Wait<xcb_input_xi_query_version_reply_t>(own, version);
  const bool xi2 = reply && reply->major_version >= 2;
  std::free(reply);
  if (!xi2) {
    xcb_discard_reply(c, selected);
    xcb_disconnect(own);
    return nullptr;
  }
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &g_xkb);
  return std::make_unique<X11Keys>(c, own, root, xi->major_opcode, xkb && xkb->present ? xkb->first_event : -1,
                                   mapping, selected, keymap, std::move(activity));
}

void PrepareKeyFeedConnection(xcb_connection_t* own) {
  if (own && !xcb_connection_has_error(own)) {
    xcb_prefetch_extension_data(own, &g_xinput);
    xcb_flush(own);
  }
}

}  // namespace host::x11
