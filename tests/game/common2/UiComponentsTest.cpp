/*
 * Drives UI components as a scene would: objects are mostly built inactive, set up, then
 * activated, so that components wake with their fields filled in. Language selectors react to the
 * shared change event, while the other components follow a button, input field or slider on the
 * same object. Some work waits for a frame, and the tests call PlayerLoop::Step to reach it. The
 * language, the back handlers and the word lists are shared by the whole process, so each test
 * sets those it needs.
 */
#include "Common2Test.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Common/Util/Localization/LocalizedString.h"

using engine::TextAnchor;
using XQ::LanguageSelector;

class UiComponentsTest : public Common2Test {
protected:
    // A label with a selector, set up before it wakes (as a scene file would).
    std::pair<engine::Text*, LanguageSelector*> Label(const XQ::LocalizedString& pair, TextAnchor anchor,
                                                      bool changeAlignment = true, bool subscribe = true) {
        auto* go = engine::GameObject::Create("label");
        // Inactive before the components are added; otherwise the selector would wake with no
        // texts and default flags.
        go->SetActive(false);
        auto* text = go->AddComponent<engine::Text>();
        text->alignment = anchor;
        auto* sel = go->AddComponent<LanguageSelector>();
        // Entry 0 is the shaped Arabic and entry 1 the English, matching the language numbers.
        auto fixed = pair.GetAllFixed();
        sel->Text = {fixed[0], fixed[1]};
        sel->ChangeAlignment = changeAlignment;
        sel->SubscribeToLanguageChange = subscribe;
        // The selector wakes here, applies the current language and, if asked to, subscribes to
        // changes.
        go->SetActive(true);
        return {text, sel};
    }
};

TEST_F(UiComponentsTest, LanguageSwitchReappliesEveryLiveLabel) {
    XQ::LocalizedString hello("مرحبا", "Hello"), play("العب", "Play");
    auto [a, selA] = Label(hello, TextAnchor::UpperLeft);
    auto [b, selB] = Label(play, TextAnchor::MiddleRight);
    auto [c, selC] = Label(play, TextAnchor::LowerLeft);
    auto [frozen, selF] = Label(hello, TextAnchor::UpperLeft, true, false);
    auto [gone, selG] = Label(hello, TextAnchor::UpperLeft);
    // From here on gone and selG point at destroyed objects and must not be used.
    engine::Object::DestroyImmediate(gone->gameObject());

    // Arabic at creation: shaped texts, left alignments mirrored to the right.
    EXPECT_EQ(a->text, XQ::Common::StringExtension::FixRtlLetters("مرحبا"));
    EXPECT_EQ(a->alignment, TextAnchor::UpperRight);
    // Already on the right, so Arabic leaves it there.
    EXPECT_EQ(b->alignment, TextAnchor::MiddleRight);
    EXPECT_EQ(c->alignment, TextAnchor::LowerLeft);  // bottom alignments never move

    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::English);
    EXPECT_EQ(a->text, "Hello");
    EXPECT_EQ(b->text, "Play");
    EXPECT_EQ(a->alignment, TextAnchor::UpperLeft);
    // English puts upper and middle labels on the left whatever side they started on; it does not
    // bring back the alignment the label was made with.
    EXPECT_EQ(b->alignment, TextAnchor::MiddleLeft);
    EXPECT_EQ(frozen->text, XQ::Common::StringExtension::FixRtlLetters("مرحبا"));  // not subscribed
    // Five labels were made; one never subscribed and one was destroyed, which leaves three.
    EXPECT_EQ(LanguageSelector::OnLanguageChange.count(), 3u);                     // the destroyed one let go

    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::Arabic);
    // The event is raised again for the same value, so the alignment has to be set from the
    // language and not flipped.
    LanguageSelector::set_SelectedLanguage(LanguageSelector::Languages::Arabic);  // again: stays mirrored
    EXPECT_EQ(a->text, XQ::Common::StringExtension::FixRtlLetters("مرحبا"));
    EXPECT_EQ(a->alignment, TextAnchor::UpperRight);
    // Selectors ignore an unknown number, unlike LocalizedString, which reads anything but 0 as
    // English.
    LanguageSelector::set_SelectedLanguage(2);  // neither language: nothing changes
    EXPECT_EQ(b->text, XQ::Common::StringExtension::FixRtlLetters("العب"));
}

TEST_F(UiComponentsTest, SelectorKinds) {
    auto* go = engine::GameObject::Create("flag");
    go->SetActive(false);
    auto* image = go->AddComponent<engine::Image>();
    auto* sel = go->AddComponent<LanguageSelector>();
    sel->Type = LanguageSelector::LanguageSelectionType::Sprites;
    // Arabic sprite first, then English, as with the texts.
    sel->Sprites = {engine::Sprite::Create(nullptr, {0, 0, 1, 1}),
                    engine::Sprite::Create(nullptr, {0, 0, 2, 2})};
    auto* arObj = engine::GameObject::Create("ar");
    auto* enObj = engine::GameObject::Create("en");
    // This object is active from the start, so its fields are filled in after the component was
    // added; the language switch below is what the checks rely on to apply them.
    auto* objSel = engine::GameObject::Create("objects")->AddComponent<LanguageSelector>();
    objSel->Type = LanguageSelector::LanguageSelectionType::Objects;
    objSel->SceneObjects = {arObj, enObj};
    go->SetActive(true);
    EXPECT_EQ(image->sprite, sel->Sprites[0]);
    LanguageSelector::set_SelectedLanguage(1);
    EXPECT_EQ(image->sprite, sel->Sprites[1]);
    EXPECT_TRUE(enObj->activeSelf());
    EXPECT_FALSE(arObj->activeSelf());

    // Font sizes per language, and the swap command.
    auto [text, lsel] = std::pair<engine::Text*, LanguageSelector*>{nullptr, nullptr};
    auto* lgo = engine::GameObject::Create("sized");
    lgo->SetActive(false);
    text = lgo->AddComponent<engine::Text>();
    lsel = lgo->AddComponent<LanguageSelector>();
    lsel->Text = {"ع", "E"};
    lsel->ChangeFontSize = true;
    lsel->ArabicSize = 30;
    lsel->EnglishSize = 18;
    lgo->SetActive(true);
    // English is still selected from the switch above, so the English size applies.
    EXPECT_EQ(text->fontSize, 18);
    // A label that shows neither text swaps to the Arabic one and takes its size, although English
    // is the selected language.
    text->text = "neither";
    lsel->SwapTextValue();
    EXPECT_EQ(text->text, "ع");
    EXPECT_EQ(text->fontSize, 30);

    // A text selector on an object without a label does nothing.
    auto* bare = engine::GameObject::Create("bare")->AddComponent<LanguageSelector>();
    // Text is the default kind, and this object has no label to write to; the call only has to
    // return without a crash.
    bare->UpdateLanguage();
}

// ---- back button, PIN field, Arabic input field, slider label, scroll helpers -----------------
#include "engine/core/Log.h"
#include "engine/text/RtlText.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "game/Common/Extensions/Extensions.h"
#include "game/Common/UI/ArabicInputField.h"
#include "game/Common/UI/ArabicPinValidator.h"
#include "game/Common/UI/SliderValueLabel.h"
#include "game/Common/Util/BackManager/BackButton.h"
#include "game/Common/Util/BackManager/BackManager.h"
#include "game/Common/Util/ProfanityFilter.h"

namespace {
// Makes an object with a RectTransform of the given size. With a null parent it stays at the top
// level.
engine::RectTransform* MakeRect(const char* name, engine::Transform* parent, engine::Vector2 size) {
    auto* go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<engine::RectTransform>();
    if (parent) rt->SetParent(parent, false);
    rt->set_sizeDelta(size);
    return rt;
}
}  // namespace

TEST_F(UiComponentsTest, BackButtonSingleClickEvenWhenRefused) {
    std::string ran;
    // Handlers run last in, first out, and each is used up when it runs: B goes first, then A.
    // They hold ran by reference, so it has to outlive them.
    XQ::BackManager::RegisterBack([&] { ran += "A"; });
    XQ::BackManager::RegisterBack([&] { ran += "B"; });
    auto* go = engine::GameObject::Create("back");
    go->SetActive(false);
    auto* button = go->AddComponent<engine::Button>();
    auto* back = go->AddComponent<XQ::BackButton>();
    back->ForceSingleClick = true;
    go->SetActive(true);
    XQ::BackManager::SetCanBack(false, nullptr);
    button->Press();  // refused by the gate, but it used up the single click
    XQ::BackManager::SetCanBack(true, nullptr);
    // The gate is open again, but the single click is already spent, so no handler runs.
    button->Press();
    EXPECT_EQ(ran, "");
    // Switching the object off and on gives the button a new single click.
    go->SetActive(false);
    go->SetActive(true);
    button->Press();
    EXPECT_EQ(ran, "B");
    back->ForceSingleClick = false;
    // Without the single-click rule the button works again at once, with no need to re-enable it,
    // and reaches the remaining handler.
    button->Press();
    EXPECT_EQ(ran, "BA");

    engine::LogCapture log;
    // The object is active, so the component wakes inside this call and logs the missing button
    // straight away.
    engine::GameObject::Create("no button")->AddComponent<XQ::BackButton>();
    EXPECT_EQ(log.CountContaining("[BackButton]: No button attached to this game object."), 1);
}

TEST_F(UiComponentsTest, PinFieldTakesArabicIndicDigitsAndRestoresTheField) {
    auto* go = engine::GameObject::Create("pin");
    auto* input = go->AddComponent<engine::InputField>();
    // A value set beforehand, so that the end of the test can tell whether the validator put it
    // back.
    input->set_characterValidation(engine::InputField::CharacterValidation::Alphanumeric);
    go->AddComponent<XQ::UI::ArabicPinValidator>();
    engine::PlayerLoop::Step(1);  // its first frame
    // U+0665 becomes 5, the letter is refused and 3 is kept. Alphanumeric alone would have let the
    // letter in, so the validator's rule is the one at work.
    input->ProcessText("\u0665a3");
    EXPECT_EQ(input->text(), "53");
    EXPECT_EQ(XQ::UI::ArabicPinValidator::ValidateChar(U'\u0660'), U'0');
    // Destroyed at once, so its clean-up has already run when the next two lines check the field.
    engine::Object::DestroyImmediate(go->GetComponent<XQ::UI::ArabicPinValidator>());
    EXPECT_EQ(input->characterValidation(), engine::InputField::CharacterValidation::Alphanumeric);
    // A hook left behind would outlive the component that installed it.
    EXPECT_FALSE(input->onValidateInput);
}

TEST_F(UiComponentsTest, ArabicInputFieldShowsShapedTextAndKeepsTheTyped) {
    XQ::ProfanityFilter::WordLists lists;
    lists.en = {XQ::ProfanityFilter::Spell("blorf")};  // a made-up word
    XQ::ProfanityFilter::SetListsForTesting(lists);

    auto* field = MakeRect("field", nullptr, {200, 40});
    // The parts are wired up while inactive, because the Arabic field needs the input's text
    // component when it wakes.
    field->gameObject()->SetActive(false);
    auto* label = MakeRect("label", field, {200, 40})->gameObject()->AddComponent<engine::Text>();
    auto* input = field->gameObject()->AddComponent<engine::InputField>();
    input->textComponent = label;
    auto* arabic = field->gameObject()->AddComponent<XQ::UI::ArabicInputField>();
    field->gameObject()->SetActive(true);
    // The test never assigns a placeholder, so the component has to provide one when it wakes. It
    // shows the shaped text, while the original label is made fully transparent so the two do not
    // overlap.
    ASSERT_TRUE(arabic->PlaceHolder);
    EXPECT_NE(arabic->PlaceHolder.get(), label);
    EXPECT_EQ(label->color.a, 0.0f);

    input->set_text("سلام 12");
    EXPECT_EQ(input->text(), "سلام 12");
    engine::PlayerLoop::Step(1);  // shown at the end of the frame
    // The expected text is built from the same two steps, shaping and then mapping letters back,
    // instead of being spelled out.
    EXPECT_EQ(arabic->PlaceHolder->text, XQ::Common::StringExtension::FixLetters(engine::RtlText::Convert(
                                             "سلام 12", engine::DigitForm::Context, true)));
    EXPECT_EQ(input->text(), "سلام 12");  // the field still holds what was typed

    // Inactive: masked at once, unshaped.
    field->gameObject()->SetActive(false);
    // Set without raising the change event, so UpdateField has to be called by hand. Only the
    // displayed text is masked.
    input->SetTextWithoutNotify("hi blorf");
    arabic->UpdateField();
    EXPECT_EQ(arabic->PlaceHolder->text, "hi ****");
}

TEST_F(UiComponentsTest, SliderValueLabelFollowsTheSlider) {
    auto* go = MakeRect("slider", nullptr, {100, 20})->gameObject();
    auto* slider = go->AddComponent<engine::Slider>();
    // The limits go in before the values, so that 0.5 and 1.25 both lie within 0 to 2 when they
    // are set.
    XQ::Extensions::SetLimits(slider, XQ::SliderLimit(false, 0, 2));
    slider->set_value(0.5f);
    auto* label = engine::GameObject::Create("value")->AddComponent<engine::Text>();
    // The label is assigned after the component is added but before its first frame, which is
    // early enough.
    go->AddComponent<XQ::UI::SliderValueLabel>()->Label = label;
    engine::PlayerLoop::Step(1);
    // The slider got this value before the component existed, so the label must read it at the
    // start and not wait for a change.
    EXPECT_EQ(label->text, "0.5");
    slider->set_value(1.25f);
    // No frame is stepped here: the change updates the label at once.
    EXPECT_EQ(label->text, "1.25");
    EXPECT_FLOAT_EQ(slider->maxValue(), 2.0f);

    engine::LogCapture log;
    auto* bare = engine::GameObject::Create("bare");
    bare->AddComponent<engine::Slider>();
    bare->AddComponent<XQ::UI::SliderValueLabel>();
    // The missing label is reported once the first frame has run, with the object's name in the
    // message.
    engine::PlayerLoop::Step(1);
    EXPECT_EQ(log.CountContaining("[SliderValueLabel] (bare) Label text is missing."), 1);
}

TEST_F(UiComponentsTest, ScrollHelpers) {
    auto* view = MakeRect("view", nullptr, {100, 100});
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    auto* content = MakeRect("content", view, {400, 400});
    scroll->content = content;
    // Keeps the scroll view from pulling the content back to its bounds between the steps.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    XQ::Extensions::SetVerticalPosition(scroll, 1.0f, 0);  // during the call
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);
    // The last argument is the number of frame ends to wait for. With 2, the position is still 1
    // after the first step and becomes 0 after the second.
    XQ::Extensions::SetVerticalPosition(scroll, 0.0f, 2);
    engine::PlayerLoop::Step(1);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);
    engine::PlayerLoop::Step(1);  // after the second end of frame
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);

    auto* item = MakeRect("item", content, {10, 10});
    item->set_anchoredPosition({30, 0});
    // Clears only the horizontal offset, so the result below depends on the item and the offset
    // alone.
    content->set_anchoredPosition({0, content->anchoredPosition().y});
    XQ::Extensions::ScrollTo(scroll, item, {5, 99});
    // The item sits at 30 and should end up 5 from the origin, so the content moves by 5 - 30 =
    // -25.
    EXPECT_NEAR(content->anchoredPosition().x, -25.0f, 1e-3f);
    // Without an item the answer is zero, and the offset is not added.
    EXPECT_EQ(XQ::Extensions::GetItemAnchoredPosition(scroll, nullptr, {1, 1}), engine::Vector2(0, 0));
}
