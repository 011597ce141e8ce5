// The message popup (from its prefab) and the loading panels.
#include "ScreensTest.h"
#include "engine/text/RtlText.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/UI/PopUps.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Common/Util/Localization/Translation.h"

using XQ::BackManager;
using XQ::LanguageSelector;

namespace {

class PopUpsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        root = Spawn("UI/PopUps");
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use popup without checking it again.
        ASSERT_NE(PopUps::Instance(), nullptr);
        popup = PopUps::Instance();
        // The fallback runs when a back press finds no action on the stack. Counting it tells a
        // press the popup consumed from one that went past it.
        BackManager::Init([this] { ++fallbacks; }, true, true);
    }
    bool Shown() const { return popup->ScreenRoot->activeSelf(); }

    engine::GameObject* root = nullptr;
    PopUps* popup = nullptr;
    int fallbacks = 0;
};

TEST_F(PopUpsTest, OneButtonPopupRunsItsCallbackOnceByButtonOrBackKey) {
    int submitted = 0;
    ASSERT_TRUE(PopUps::ShowSingleBttnPopup("Title", "Message", [&] { ++submitted; }, "Fine", false));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(popup->SingleSubmitBttn.Label->text, "Fine");
    EXPECT_TRUE(popup->SingleBttnGroup->activeSelf());
    EXPECT_FALSE(popup->TwoBttnsGroup->activeSelf());
    Seconds(0.2f);
    popup->SingleSubmitBttn.Bttn->Press();  // gate closed during the show animation
    EXPECT_EQ(submitted, 0);
    Seconds(0.4f);
    popup->SingleSubmitBttn.Bttn->Press();
    // No frame runs between the two presses, so the first one must already block the second. The
    // callback would otherwise run twice before the hide animation had even begun to move.
    popup->SingleSubmitBttn.Bttn->Press();
    EXPECT_EQ(submitted, 1);
    Seconds(0.5f);
    EXPECT_FALSE(Shown());
    // Closing must undo both things the popup did to the back system: its action is off the stack
    // and the gate is open again.
    EXPECT_EQ(BackManager::Count(), 0);
    EXPECT_TRUE(BackManager::CanBack());

    // The back key does the same as the button.
    PopUps::ShowSingleBttnPopup("Title", "Again", [&] { ++submitted; }, "Fine", false);
    // The show animation keeps the gate closed at 0.2 s and has released it by 0.6 s, so input is
    // sent only after this wait.
    Seconds(0.6f);
    PressBack();
    PressBack();  // refused: the hide animation holds the gate
    EXPECT_EQ(submitted, 2);
    EXPECT_EQ(fallbacks, 0);
    Seconds(0.5f);
    EXPECT_FALSE(Shown());
    PressBack();
    EXPECT_EQ(fallbacks, 1) << "nothing of the popup is left on the stack";
}

TEST_F(PopUpsTest, TwoButtonPopupWithBackRegisteredLeavesNothingOnTheStack) {
    int submitted = 0, cancelled = 0;
    // Each round waits out the show animation, because a button or back press made earlier would
    // be ignored.
    auto show = [&] {
        PopUps::ShowTwoBttnsPopup("Quit?", "Sure?", [&] { ++submitted; }, [&] { ++cancelled; }, "Yes", "No", true,
                                  false);
        Seconds(0.6f);
    };
    show();
    EXPECT_EQ(popup->SubmitBttn.Label->text, "Yes");
    EXPECT_EQ(popup->CancelBttn.Label->text, "No");
    PressBack();
    EXPECT_EQ(cancelled, 1);
    Seconds(0.5f);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(BackManager::Count(), 0);

    show();
    popup->CancelBttn.Bttn->Press();
    // The button and the back key lead to the same cancel callback, so the count goes from 1 to 2.
    // The stack is checked before the hide animation has run, which shows that the action is
    // removed at the press itself.
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(BackManager::Count(), 0) << "closing by its button takes its back action off";
    Seconds(0.5f);
    PressBack();
    EXPECT_EQ(fallbacks, 1);

    show();
    popup->SubmitBttn.Bttn->Press();
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(BackManager::Count(), 0);
    // Submitting must not also run the cancel callback, even though its back action was on the
    // stack.
    EXPECT_EQ(cancelled, 2);
}

TEST_F(PopUpsTest, TwoButtonPopupWithoutBackStaysOpenAndReplacingAPopupDropsItsBackAction) {
    PopUps::ShowTwoBttnsPopup("T", "M", nullptr, nullptr, "OK", "No", false, false);
    Seconds(0.6f);
    // With back not registered the press goes to the fallback although the popup is open, and the
    // popup is not closed by it.
    PressBack();
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(Shown());

    int first = 0, second = 0;
    PopUps::ShowSingleBttnPopup("One", "first", [&] { ++first; }, "OK", false);
    // The second call replaces the first popup while it is still being shown. The stack must hold
    // one action and not two, or a later back press would run the callback of a message the player
    // no longer sees.
    PopUps::ShowSingleBttnPopup("Two", "second", [&] { ++second; }, "OK", false);
    EXPECT_EQ(BackManager::Count(), 1);
    Seconds(0.6f);
    PressBack();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(PopUpsTest, MessagePlacementAndGenericErrorsInBothLanguages) {
    // The last argument picks the text field: true for the multi-line one, false for the
    // single-line one. The other field is emptied each time, since the popup is reused and old
    // text would show beside the new.
    PopUps::ShowSingleBttnPopup("T", "long message", nullptr, "OK", true);
    EXPECT_EQ(popup->MessageTxt->text, "");
    EXPECT_EQ(popup->MessageTxtMultiline->text(), "long message");
    PopUps::ShowSingleBttnPopup("T", "short", nullptr, "OK", false);
    EXPECT_EQ(popup->MessageTxt->text, "short");
    EXPECT_EQ(popup->MessageTxtMultiline->text(), "");

    // The language is set before the call because the error text is chosen when the popup is
    // shown. The code is appended in brackets, here as a number and below as a string.
    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::English);
    PopUps::ShowGenericError(404, nullptr);
    EXPECT_EQ(popup->MessageTxt->text, "Something went wrong, please try again (404)");
    EXPECT_EQ(popup->TitleTxt->text, "Error");
    EXPECT_EQ(popup->SingleSubmitBttn.Label->text, "OK");

    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::Arabic);
    PopUps::ShowGenericError(std::string("P500"), nullptr);
    const std::string shown = popup->MessageTxt->text;
    const std::string typed = "حدث خطأ ما، يرجى المحاولة مرة أخرى (P500)";
    EXPECT_EQ(shown, XQ::Common::StringExtension::FixRtlLetters(typed));
    EXPECT_NE(shown, typed) << "the coded Arabic error must be shaped";
    // Shaping reorders and replaces the Arabic letters, but the Latin code must stay readable from
    // left to right.
    EXPECT_NE(shown.find("P500"), std::string::npos);
    int joined = 0;
    // U+FE70 to U+FEFF is the Unicode block Arabic Presentation Forms-B. The typed text uses the
    // basic Arabic letters, which lie outside it, so unshaped text would give a count of 0.
    for (char32_t c : engine::Utf8::Decode(shown)) joined += (c >= 0xFE70 && c <= 0xFEFF);
    EXPECT_GT(joined, 10) << "letters in their joined display forms";
    EXPECT_EQ(popup->TitleTxt->text, XQ::Translation::GetFixed("error-title"));
}

TEST_F(PopUpsTest, WithoutAPopupTheCallsReportFailure) {
    // Immediate destruction is needed here: the next line expects Instance() to be null without a
    // frame in between.
    engine::Object::DestroyImmediate(root);
    EXPECT_EQ(PopUps::Instance(), nullptr);
    EXPECT_FALSE(PopUps::ShowGenericError(nullptr));
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "[PopUps]"), 1);
}

class LoadingScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Spawn("UI/LoadingScreen");
        screen = LoadingScreen::Instance();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->LoadingPanel);
    }
    LoadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenTest, PanelsShowAndHideWithFadesAndTheSmallOneHoldsTheBackGate) {
    engine::CanvasGroup* full = screen->LoadingPanel.get();
    engine::CanvasGroup* small = screen->PopUpLoadingPanel.get();
    EXPECT_FALSE(full->gameObject()->activeSelf());
    EXPECT_FALSE(small->gameObject()->activeSelf());

    LoadingScreen::ShowLoading(true);
    EXPECT_TRUE(full->gameObject()->activeSelf());
    // A faded show activates the panel at once but starts it fully transparent. It is opaque
    // within 1.05 s.
    EXPECT_EQ(full->alpha, 0.0f);
    Seconds(1.05f);
    EXPECT_NEAR(full->alpha, 1.0f, 1e-4f);
    // Passing false skips the fade, so the panel is inactive as soon as the call returns.
    LoadingScreen::HideLoading(false);
    EXPECT_FALSE(full->gameObject()->activeSelf());

    LoadingScreen::ShowPopUpLoading(false, "Waiting");
    EXPECT_EQ(screen->PopUpLoadingTxt->text, "Waiting");
    EXPECT_EQ(small->alpha, 1.0f);
    EXPECT_FALSE(BackManager::CanBack());
    LoadingScreen::HidePopUpLoading(true);
    EXPECT_TRUE(BackManager::CanBack()) << "opened at once, even while fading";
    // The fade-out takes about a second: the panel is still active at 0.5 s and inactive by 1.1 s.
    Seconds(0.5f);
    EXPECT_TRUE(small->gameObject()->activeSelf());
    Seconds(0.6f);
    EXPECT_FALSE(small->gameObject()->activeSelf());
}

TEST_F(LoadingScreenTest, ShowingAgainDuringAFadeOutKeepsThePanel) {
    LoadingScreen::ShowLoading(false);
    LoadingScreen::HideLoading(true);
    Seconds(0.5f);
    // The fade-out is about half done here. If it were left running, its end would switch off the
    // panel that was just shown again, so the test waits to 1.5 s, well past that point.
    LoadingScreen::ShowLoading(false);
    Seconds(1.0f);
    EXPECT_TRUE(screen->LoadingPanel->gameObject()->activeSelf());
    EXPECT_EQ(screen->LoadingPanel->alpha, 1.0f);
}

}  // namespace
