// The keyboard as the X server sees it, whichever window has the focus, read
// on the toolkit's own X connection.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/internal.h"
#include "platform/keys.h"

// X11's headers define macros that clash with the toolkit's: they come last.
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace platform {
namespace {

struct KeyMap {
  int vk;
  xcb_keysym_t syms[2];
};
constexpr KeyMap kKeys[] = {
    {VK_RETURN, {XK_Return, XK_KP_Enter}}, {VK_ESCAPE, {XK_Escape, 0}}, {VK_SPACE, {XK_space, 0}},
    {VK_LEFT, {XK_Left, XK_KP_Left}},      {VK_UP, {XK_Up, XK_KP_Up}},  {VK_RIGHT, {XK_Right, XK_KP_Right}},
    {VK_DOWN, {XK_Down, XK_KP_Down}},
};

// Every event carries the number of the last request the server had handled
// when it made the event. The numbers grow by one per request and wrap.
bool AtOrAfter(std::uint32_t serial, std::uint32_t than) { return static_cast<std::int32_t>(serial - than) >= 0; }

// Which keys are down and which went down comes from the raw key events that
// the toolkit's connection receives anyway, so a query costs nothing at all:
// no socket read, no round trip. The server's key map is read only when the
// events cannot be trusted to tell everything: at the start, when a keyboard
// comes or goes or is switched off (a console switch takes the keyboard away
// without the releases), and after the thread slept, when the events of that
// time may still wait in the toolkit's queue.
//
// Grabs hide nothing: from XInput 2.1 on the server sends raw events to every
// client that selected them, during another client's keyboard grab too, and
// during one of the toolkit's own, which it only ever takes on its own
// windows. Only a grab of the root window by this same connection would
// withhold them, and nothing here makes one.
class X11Keys : public QAbstractNativeEventFilter, public KeySource {
 public:
  X11Keys(xcb_connection_t* c, xcb_window_t root, std::uint8_t xiOpcode) : c_(c), root_(root), xi_(xiOpcode) {
    for (int& vk : vkOf_) vk = -1;
    LoadKeyCodes();
    Select();
    ReadKeyMap();
    // Presses made before the start do not count.
    for (std::uint32_t& s : takenAt_) s = mapSerial_;
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~X11Keys() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool IsHeld(int vk) override {
    if (vk < 0 || vk >= 256) return false;
    Refresh();
    for (std::uint8_t c : codes_[vk])
      if (held_[c]) return true;
    return false;
  }

  bool TakePressed(int vk) override {
    if (vk < 0 || vk >= 256) return false;
    Refresh();
    bool any = false;
    for (std::uint8_t c : codes_[vk]) {
      any = any || pressed_[c];
      pressed_[c] = false;
    }
    takenAt_[vk] = mapSerial_;
    return any;
  }

  void ThreadWasAway() override { stale_ = true; }

  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7F) != XCB_GE_GENERIC) return false;
    const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
    if (ge->extension != xi_) return false;
    switch (ge->event_type) {
      case XCB_INPUT_RAW_KEY_PRESS:
      case XCB_INPUT_RAW_KEY_RELEASE: {
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(ev);
        Key(raw->detail, ge->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->full_sequence);
        break;
      }
      case XCB_INPUT_HIERARCHY:
        stale_ = true;
        NotifyKeyActivity();
        break;
      default:
        break;
    }
    // The toolkit ignores what it did not select, and sees the rest as ever.
    return false;
  }

 private:
  void Key(std::uint32_t code, bool down, std::uint32_t serial) {
    if (code >= 256 || vkOf_[code] < 0) return;
    // An event the server made before the map was read is already in it.
    if (AtOrAfter(serial, mapSerial_)) held_[code] = down;
    // A press the server made before the map read that came before the key's
    // latest query was that query's to see; it comes this late only because
    // the thread slept.
    if (down && AtOrAfter(serial, takenAt_[vkOf_[code]])) pressed_[code] = true;
    NotifyKeyActivity();
  }

  void Refresh() {
    if (!stale_) return;
    stale_ = false;
    ReadKeyMap();
  }

  void ReadKeyMap() {
    const xcb_query_keymap_cookie_t cookie = xcb_query_keymap(c_);
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c_, cookie, nullptr);
    if (!reply) return;  // the connection is gone; the toolkit ends the program
    mapSerial_ = cookie.sequence;
    for (int c = 0; c < 256; ++c) held_[c] = (reply->keys[c / 8] >> (c % 8)) & 1;
    std::free(reply);
  }

  // The first key code that gives each key's symbol, looked up column by
  // column as Xlib does.
  void LoadKeyCodes() {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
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
        codes_[k.vk].push_back(static_cast<std::uint8_t>(code));
        vkOf_[code] = k.vk;
      }
    }
    std::free(reply);
  }

  // Raw key events of the keyboard as a whole, and changes of the devices.
  // Selections are per client, window and device: the toolkit's own ones on
  // the root window are read first and kept.
  void Select() {
    std::map<std::uint16_t, std::vector<std::uint32_t>> masks;
    if (auto* reply = xcb_input_xi_get_selected_events_reply(c_, xcb_input_xi_get_selected_events(c_, root_), nullptr)) {
      for (auto it = xcb_input_xi_get_selected_events_masks_iterator(reply); it.rem; xcb_input_event_mask_next(&it)) {
        const std::uint32_t* words = xcb_input_event_mask_mask(it.data);
        masks[it.data->deviceid].assign(words, words + it.data->mask_len);
      }
      std::free(reply);
    }
    auto add = [&](std::uint16_t device, std::uint32_t bits) {
      std::vector<std::uint32_t>& words = masks[device];
      if (words.empty()) words.push_back(0);
      words[0] |= bits;
    };
    add(XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE);
    add(XCB_INPUT_DEVICE_ALL, XCB_INPUT_XI_EVENT_MASK_HIERARCHY);
    std::vector<std::uint32_t> request;  // each mask: its header, then its words
    for (std::uint16_t device : {XCB_INPUT_DEVICE_ALL_MASTER, XCB_INPUT_DEVICE_ALL}) {
      const std::vector<std::uint32_t>& words = masks[device];
      const xcb_input_event_mask_t header{device, static_cast<std::uint16_t>(words.size())};
      static_assert(sizeof header == sizeof(std::uint32_t));
      request.emplace_back();
      std::memcpy(&request.back(), &header, sizeof header);
      request.insert(request.end(), words.begin(), words.end());
    }
    xcb_input_xi_select_events(c_, root_, 2, reinterpret_cast<const xcb_input_event_mask_t*>(request.data()));
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  std::uint8_t xi_;
  std::vector<std::uint8_t> codes_[256];
  int vkOf_[256];
  bool held_[256] = {};
  bool pressed_[256] = {};
  bool stale_ = false;
  std::uint32_t mapSerial_ = 0;
  // Per key: the map read that came before the key's latest query.
  std::uint32_t takenAt_[256] = {};
};

}  // namespace

std::unique_ptr<KeySource> MakeX11KeySource() {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  xcb_connection_t* c = ToolkitConnection();
  if (!c) return nullptr;
  const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
  if (!xi || !xi->present) return nullptr;
  // 2.2, whatever the toolkit asked for before: raw events are then sent
  // during other clients' grabs as well. The server keeps the highest version
  // a client announced.
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
  if (!version) return nullptr;
  const bool xi2 = version->major_version >= 2;
  std::free(version);
  if (!xi2) return nullptr;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  return std::make_unique<X11Keys>(c, root, xi->major_opcode);
}

}  // namespace platform
