// The X11 key source against a real server: what GetAsyncKeyState reports
// for keys held, tapped and released through XTEST, with no window of ours
// anywhere near the focus.
#include "e2e.h"
#include "platform/keys.h"

namespace {

using namespace e2e;
constexpr int kHeld = 0x8000, kPressed = 0x0001;

// The 16 bits of the platform's answer, as an unsigned number.
int GetAsyncKeyState(int vk) { return platform::GetAsyncKeyState(vk) & 0xFFFF; }

class X11Keys : public XSessionTest {
 protected:
  XSession::Options SessionOptions() const override { return {.windowManager = false}; }
  void SetUp() override {
    XSessionTest::SetUp();
    if (!HasFatalFailure()) {
      // Nothing is held when a case starts.
      ASSERT_FALSE(X().KeyIsDown("Up"));
    }
  }
  void TearDown() override {
    // The source's connection goes before its server does.
    platform::SetKeySource(nullptr);
    source_.reset();
    XSessionTest::TearDown();
  }
  void MakeSource() {
    auto source = platform::MakeX11KeySource(X().DisplayName().c_str());
    ASSERT_TRUE(source) << "no X11 key source on " << X().DisplayName();
    source_ = std::move(source);
    platform::SetKeySource(source_);
  }
  // The source answers from events that arrive a moment after xdotool
  // returns: a state is waited for, never assumed.
  bool Reports(int vk, int bits) {
    int last = -1;
    const bool ok = WaitUntil([&] {
      last = GetAsyncKeyState(vk) & kHeld;
      return last == (bits & kHeld);
    });
    if (!ok) std::cerr << "key " << vk << " reports " << std::hex << last << " not " << bits << std::dec << "\n";
    return ok;
  }
  std::shared_ptr<platform::KeySource> source_;
};

TEST_F(X11Keys, AKeyHeldBeforeTheSourceStartsIsHeldButNotPressed) {
  ASSERT_TRUE(X().KeyDown("Up"));
  ASSERT_TRUE(WaitUntil([&] { return X().KeyIsDown("Up"); }));
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  EXPECT_EQ(GetAsyncKeyState(platform::VK_UP), kHeld);
  ASSERT_TRUE(X().KeyUp("Up"));
  EXPECT_TRUE(Reports(platform::VK_UP, 0));
  EXPECT_EQ(GetAsyncKeyState(platform::VK_UP), 0);
}

TEST_F(X11Keys, HoldAndReleaseAreSeenAndAPressCountsOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  EXPECT_EQ(GetAsyncKeyState(platform::VK_LEFT), 0);
  ASSERT_TRUE(X().KeyDown("Left"));
  ASSERT_TRUE(Reports(platform::VK_LEFT, kHeld));
  // The query that saw it held also took the press; a later one sees only
  // the hold.
  EXPECT_EQ(GetAsyncKeyState(platform::VK_LEFT), kHeld);
  ASSERT_TRUE(X().KeyUp("Left"));
  EXPECT_TRUE(Reports(platform::VK_LEFT, 0));
  EXPECT_EQ(GetAsyncKeyState(platform::VK_LEFT), 0);
}

TEST_F(X11Keys, ATapBetweenTwoQueriesIsAPressAndNoHold) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  EXPECT_EQ(GetAsyncKeyState(platform::VK_RETURN), 0);
  ASSERT_TRUE(X().Key("Return"));
  ASSERT_FALSE(X().KeyIsDown("Return"));
  // The round trip of KeyIsDown came after both events: by now they have
  // reached the source's connection too, or will in a moment.
  int value = 0;
  ASSERT_TRUE(WaitUntil([&] { return (value = GetAsyncKeyState(platform::VK_RETURN)) != 0; }));
  EXPECT_EQ(value, kPressed);
  EXPECT_EQ(GetAsyncKeyState(platform::VK_RETURN), 0);
}

TEST_F(X11Keys, BothArrowsOfADiagonalAreHeldAtOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeSource());
  ASSERT_TRUE(X().KeyDown("Down"));
  ASSERT_TRUE(X().KeyDown("Right"));
  ASSERT_TRUE(Reports(platform::VK_DOWN, kHeld));
  ASSERT_TRUE(Reports(platform::VK_RIGHT, kHeld));
  EXPECT_EQ(GetAsyncKeyState(platform::VK_DOWN) & GetAsyncKeyState(platform::VK_RIGHT), kHeld);
  ASSERT_TRUE(X().KeyUp("Right"));
  EXPECT_TRUE(Reports(platform::VK_RIGHT, 0));
  EXPECT_EQ(GetAsyncKeyState(platform::VK_DOWN), kHeld);
  ASSERT_TRUE(X().KeyUp("Down"));
  EXPECT_TRUE(Reports(platform::VK_DOWN, 0));
}

}  // namespace
