/*
 * Drives the widgets and checks their values, their events and the rectangles they draw. Input
 * arrives by direct calls on a widget, by pointer events injected at screen points, or as text fed
 * to Input for the next frame. On the 800x600 screen a Box at pos under the canvas is centred at
 * (400, 300) + pos, which is how the pointer coordinates are worked out. Springs, snaps and tweens
 * need PlayerLoop::Step to advance, and the draw list is read after a UiSystem::Frame. Listeners
 * capture locals by reference, so they must not fire once the test body has ended.
 */
#include <cmath>
#include <string>
#include <vector>

#include "UiTestUtil.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/text/Font.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/Carousel.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UiTweens.h"

using namespace engine;

namespace {

// Builds a 300x40 field in the middle of its parent. The Image gives the box a graphic for a click
// to land on, and the Text child stretches over the box and is wired in through textComponent,
// where tests read what is shown.
InputField* MakeInput(Transform* parent) {
    RectTransform* rt = UiTest::Box("input", parent, {0, 0}, {300, 40});
    rt->gameObject()->AddComponent<Image>();
    RectTransform* label = UiTest::MakeRect("Text", rt, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* text = label->gameObject()->AddComponent<Text>();
    auto* field = rt->gameObject()->AddComponent<InputField>();
    field->textComponent = text;
    return field;
}

}  // namespace

// Sends the same digits-only rule and limit of four through typing, pasting and set_text, then
// swaps the rule for a callback and edits with keys. The limit stays at four throughout, since
// changing the content type does not bring it up again.
TEST_F(UiTest, PinFieldKeepsDigitsAndItsLimitHoweverTextArrives) {
    Canvas* canvas = MakeCanvas();
    InputField* f = MakeInput(canvas->transform());
    f->set_contentType(InputField::ContentType::Pin);
    f->set_characterLimit(4);
    std::vector<std::string> changes;
    f->onValueChanged.Add([&](std::string s) { changes.push_back(s); });
    EXPECT_EQ(f->inputType(), InputField::InputType::Password);
    // Typing: letters and signs are refused, the fifth digit does not fit.
    f->ProcessText("1a-2 3");
    EXPECT_EQ(f->text(), "123");
    f->ProcessText("45");
    EXPECT_EQ(f->text(), "1234");
    // One event is raised for each character kept (1, 2, 3, then 4). The refused a, dash, space
    // and 5 raise none.
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_EQ(f->displayText(), "****");
    // Pasting and setting from code obey the same limit.
    f->set_text("");
    // Refused characters do not use up the limit: the x is dropped and four digits still fit,
    // giving 9876. Cutting to four characters first would leave only 987.
    f->Paste("98x76543");
    EXPECT_EQ(f->text(), "9876");
    f->set_text("55555555");
    EXPECT_EQ(f->text(), "5555");
    // A per-character callback (Arabic-Indic digits to ASCII, letters refused) replaces the
    // built-in check.
    f->set_contentType(InputField::ContentType::Custom);
    f->set_characterValidation(InputField::CharacterValidation::None);
    // The returned character is what gets stored, and 0 drops it. For the text typed below, 0x0665
    // - 0x0660 = 5 gives '5', x gives 0 and is lost, 0x0661 gives '1', and '7' passes unchanged,
    // so the field holds 517.
    f->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
        if (c >= U'0' && c <= U'9') return c;
        if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);
        return 0;
    };
    f->set_text("");
    f->ProcessText(
        "\u0665x\u0661"
        "7");
    EXPECT_EQ(f->text(), "517");
    // Editing keys: caret, selection, delete.
    f->ProcessKey(KeyCode::LeftArrow);
    // The caret was after the 7 and LeftArrow put it between 1 and 7, so Backspace removes the 1.
    f->ProcessKey(KeyCode::Backspace);
    EXPECT_EQ(f->text(), "57");
    f->SelectAll();
    // Typing over a selection replaces it, so the 9 takes the place of 57 instead of being added
    // to it.
    f->ProcessText("9");
    EXPECT_EQ(f->text(), "9");
    // Read-only fields take nothing.
    f->readOnly = true;
    f->ProcessText("1");
    f->Paste("2");
    EXPECT_EQ(f->text(), "9");
}

// One field is used for the whole test, so each section starts from the text, line type and focus
// that the one before it left. Moving a section changes what the later ones expect.
TEST_F(UiTest, InputFieldContentTypesLinesAndEvents) {
    Canvas* canvas = MakeCanvas();
    InputField* f = MakeInput(canvas->transform());
    struct Case {
        InputField::ContentType type;
        const char* typed;
        const char* kept;
    };
    // The rules depend on what is already in the field. A minus is kept only in front, a second
    // decimal point or @ is dropped, and so is a dot right after a dot. Name raises the first
    // letter of a word, lowers the others and drops the second space, while the n after the
    // apostrophe stays small.
    const Case cases[] = {
        {InputField::ContentType::IntegerNumber, "-12-3a", "-123"},
        {InputField::ContentType::DecimalNumber, "1.5.2", "1.52"},
        {InputField::ContentType::Alphanumeric, "ab_12 C", "ab12C"},
        {InputField::ContentType::Name, "jOHN  o'neil", "John O'neil"},
        {InputField::ContentType::EmailAddress, "a@b@c..d", "a@bc.d"},
        {InputField::ContentType::Standard, "any thing!", "any thing!"},
    };
    for (const Case& c : cases) {
        // Emptied before the type changes, so that no row's result is judged against characters
        // kept by the row before.
        f->set_text("");
        f->set_contentType(c.type);
        f->ProcessText(c.typed);
        EXPECT_EQ(f->text(), c.kept) << static_cast<int>(c.type);
    }
    // Single line: Return submits and ends the edit; multi line: it breaks the line.
    std::string submitted, ended;
    f->onSubmit.Add([&](std::string s) { submitted = s; });
    f->onEndEdit.Add([&](std::string s) { ended = s; });
    f->set_text("hi");
    f->ActivateInputField();
    EXPECT_TRUE(f->isFocused());
    f->ProcessKey(KeyCode::Return);
    EXPECT_EQ(submitted, "hi");
    EXPECT_EQ(ended, "hi");
    EXPECT_FALSE(f->isFocused());
    f->set_lineType(InputField::LineType::MultiLineNewline);
    f->ActivateInputField();
    // The caret stands at the end of "hi", so the line break and the text typed next are added
    // after it.
    f->ProcessKey(KeyCode::Return);
    f->ProcessText("there");
    EXPECT_EQ(f->text(), "hi\nthere");
    // Escape gives back the text it had when focus came.
    f->ProcessKey(KeyCode::Escape);
    EXPECT_EQ(f->text(), "hi");
    // Typed text reaches a focused field through Input, and the label shows it.
    f->set_lineType(InputField::LineType::SingleLine);
    // The middle of the screen is the middle of the field, so this click gives it focus by the
    // pointer route instead of ActivateInputField.
    EventSystem::InjectClick(-1, {400, 300});
    EXPECT_TRUE(f->isFocused());
    Input::FeedText("!");
    // Fed text waits in Input until a frame runs; without this step neither the field nor its
    // label would have the "!".
    PlayerLoop::Step(1);
    EXPECT_EQ(f->text(), "hi!");
    EXPECT_EQ(f->textComponent->text, "hi!");
    // Copy and paste within the field; pasting into one line drops line breaks.
    f->SelectAll();
    f->ProcessKey(KeyCode::C, false, true);
    // End drops the selection made by SelectAll. Otherwise the paste would replace "hi!" instead
    // of following it.
    f->ProcessKey(KeyCode::End);
    f->Paste("a\nb");
    EXPECT_EQ(f->text(), "hi!ab");
    // Paste inserts the string it is given and leaves the clipboard alone, so the copied text is
    // still there.
    EXPECT_EQ(InputField::GetClipboard(), "hi!");
    // The field still has focus: the clean-up after the test ends the edit, when these
    // listeners' strings are gone.
    f->onSubmit.Clear();
    f->onEndEdit.Clear();
}

// Checks three widgets on one canvas, each placed where the clicks meant for the others miss it.
TEST_F(UiTest, SliderToggleGroupAndDropdown) {
    Canvas* canvas = MakeCanvas();
    RectTransform* srt = Box("slider", canvas->transform(), {0, 0}, {200, 20});
    srt->gameObject()->AddComponent<Image>();
    auto* s = srt->gameObject()->AddComponent<Slider>();
    RectTransform* fill = MakeRect("fill", srt, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    s->fillRect = fill;
    std::vector<float> values;
    s->onValueChanged.Add([&](float v) { values.push_back(v); });
    s->set_minValue(0);
    s->set_maxValue(10);
    s->set_value(2.5f);
    // Changes the value silently, so 3 is missing from the list of reported values. The 100 that
    // follows is reported as the clamped 10, not as the number passed in.
    s->SetValueWithoutNotify(3);
    s->set_value(100);  // clamped
    EXPECT_EQ(values, (std::vector<float>{2.5f, 10.0f}));
    s->set_wholeNumbers(true);
    s->set_value(4.4f);
    EXPECT_EQ(s->value(), 4.0f);
    // The fill covers the value's share of the range: 4 of 10 over a 200 wide slider is 80.
    EXPECT_FLOAT_EQ(fill->rect().width, 80.0f);
    // Dragging along it picks the value under the pointer; a reversed slider runs the other way.
    EventSystem::InjectPointerDown(-1, {350, 300});  // a quarter of the way along
    EventSystem::InjectPointerUp(-1, {350, 300});
    EXPECT_EQ(s->value(), 3.0f);  // 2.5, rounded for whole numbers
    s->direction = Slider::Direction::RightToLeft;
    // The same point now counts from the right edge: 150 / 200 = 0.75, or 7.5, which rounds up to
    // 8.
    EventSystem::InjectPointerDown(-1, {350, 300});
    EventSystem::InjectPointerUp(-1, {350, 300});
    EXPECT_EQ(s->value(), 8.0f);  // 7.5
    // Upside-down range: the minimum wins.
    s->set_maxValue(-5);
    EXPECT_EQ(s->value(), 0.0f);

    // Toggles in a group: one on at a time, the last one cannot be switched off...
    auto* groupObj = Box("group", canvas->transform(), {0, 200}, {10, 10});
    auto* group = groupObj->gameObject()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        auto* rt = Box("t", canvas->transform(), {-300.0f + i * 60.0f, -200}, {40, 40});
        rt->gameObject()->AddComponent<Image>();
        auto* t = rt->gameObject()->AddComponent<Toggle>();
        // The starting state is set before the toggle joins the group and without an event, so the
        // group takes in one toggle that is on and two that are off.
        t->SetIsOnWithoutNotify(i == 0);
        t->set_group(group);
        toggles.push_back(t);
    }
    int offEvents = 0;
    toggles[0]->onValueChanged.Add([&](bool on) { offEvents += on ? 0 : 1; });
    // Only toggle 2 is touched here. The group turns toggle 0 off, and that toggle raises its own
    // event, which offEvents counts.
    toggles[2]->set_isOn(true);
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_EQ(offEvents, 1);
    // Toggle 2 is centred at x = 400 - 300 + 2 * 60 = 220 and y = 300 - 200 = 100.
    EventSystem::InjectClick(-1, {220, 100});  // toggle 2 again: stays on
    EXPECT_TRUE(toggles[2]->isOn());
    // ...unless switching off is allowed.
    group->allowSwitchOff = true;
    toggles[2]->set_isOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());

    // Dropdown: shows a list of its options; picking one sets the value and closes it.
    RectTransform* drt = Box("dropdown", canvas->transform(), {250, 250}, {200, 40});
    drt->gameObject()->AddComponent<Image>();
    RectTransform* cap = MakeRect("caption", drt, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* dd = drt->gameObject()->AddComponent<Dropdown>();
    dd->captionText = cap->gameObject()->AddComponent<Text>();
    // The caption is wired up before the options are added, and it shows the first option at once,
    // with no frame run and nothing picked.
    dd->AddOptions({"Red", "Green", "Blue"});
    int picked = -1;
    dd->onValueChanged.Add([&](int v) { picked = v; });
    EXPECT_EQ(dd->captionText->text, "Red");
    EventSystem::InjectClick(-1, {650, 550});
    ASSERT_TRUE(dd->IsExpanded());
    // The children of the list root follow the order of the options, so child 2 is "Blue". They
    // are looked up after the click because the list has to be open.
    RectTransform* item2 = dynamic_cast<RectTransform*>(dd->listRoot()->GetChild(2));
    auto c = item2->GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their average is the middle of the item. World
    // positions match screen points on this canvas and can be injected as they are.
    EventSystem::InjectClick(-1, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
    EXPECT_EQ(picked, 2);
    EXPECT_EQ(dd->captionText->text, "Blue");
    EXPECT_FALSE(dd->IsExpanded());
}

TEST_F(UiTest, ScrollViewClampsSpringsBackAndReportsPosition) {
    Canvas* canvas = MakeCanvas();
    RectTransform* view = Box("view", canvas->transform(), {0, 0}, {200, 200});
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<RectMask2D>();
    // Anchored and pivoted at the view's top edge, so anchoredPosition().y is the distance
    // scrolled down. With 1000 of content in a view of 200 it runs from 0 at the top (normalized
    // 1) to 800 at the bottom (normalized 0).
    RectTransform* content = MakeRect("content", view, {0, 1}, {1, 1}, {0, 0}, {0, 1000}, {0.5f, 1});
    auto* sr = view->gameObject()->AddComponent<ScrollRect>();
    sr->content = content;
    sr->horizontal = false;
    // With inertia off, a released drag does not coast, so the movement after release is the
    // spring alone.
    sr->inertia = false;
    std::vector<Vector2> reported;
    sr->onValueChanged.Add([&](Vector2 p) { reported.push_back(p); });
    PlayerLoop::Step(1);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.0f, 1e-4f);  // at the top
    sr->set_verticalNormalizedPosition(0.0f);
    EXPECT_NEAR(content->anchoredPosition().y, 800.0f, 1e-3f);
    sr->set_verticalNormalizedPosition(0.5f);
    PlayerLoop::Step(1);
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back().y, 0.5f, 1e-3f);
    // Dragged past the top edge (elastic): stretched less than the pointer moved, then springs back.
    sr->set_verticalNormalizedPosition(1.0f);
    EventSystem::InjectPointerDown(-1, {400, 300});
    EventSystem::InjectPointerMove(-1, {400, 280});
    // The pointer is now 100 below the press, pulling the content down past its top edge. An
    // offset between -100 and 0 shows that it gave way, but by less than the pointer moved.
    EventSystem::InjectPointerMove(-1, {400, 200});
    EXPECT_LT(content->anchoredPosition().y, 0.0f);
    EXPECT_GT(content->anchoredPosition().y, -100.0f);
    EventSystem::InjectPointerUp(-1, {400, 200});
    PlayerLoop::Step(60);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);
    // Clamped: never past the edge.
    sr->movementType = ScrollRect::MovementType::Clamped;
    EventSystem::InjectPointerDown(-1, {400, 300});
    EventSystem::InjectPointerMove(-1, {400, 250});
    EventSystem::InjectPointerMove(-1, {400, 100});
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1e-3f);
    // The offset is measured from the press at 300, so 500 gives 200. The stretch spent against
    // the edge is not added up; counting from the last point at 100 would give 400.
    EventSystem::InjectPointerMove(-1, {400, 500});
    EXPECT_NEAR(content->anchoredPosition().y, 200.0f, 0.5f);
    EventSystem::InjectPointerUp(-1, {400, 500});
    // A scrollbar follows the content and drives it.
    RectTransform* bar = Box("bar", canvas->transform(), {120, 0}, {20, 200});
    RectTransform* handle = MakeRect("handle", bar, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* sb = bar->gameObject()->AddComponent<Scrollbar>();
    sb->handleRect = handle;
    sb->direction = Scrollbar::Direction::BottomToTop;
    sr->verticalScrollbar = sb;
    sr->set_verticalNormalizedPosition(1.0f);
    PlayerLoop::Step(1);
    // The handle's size is the visible share of the content, 200 / 1000 = 0.2.
    EXPECT_NEAR(sb->size(), 0.2f, 1e-4f);
    EXPECT_NEAR(sb->value(), 1.0f, 1e-4f);
    // Setting the bar moves the content within the call, so no frame is needed before the position
    // is read.
    sb->set_value(0.0f);
    EXPECT_NEAR(content->anchoredPosition().y, 800.0f, 1e-3f);
    // Children are clipped to the view and cannot be hit outside it.
    RectTransform* row = MakeRect("row", content, {0, 1}, {1, 1}, {0, -300}, {0, 50}, {0.5f, 1});
    row->gameObject()->AddComponent<Image>();
    UiSystem::Frame();
    int rowQuads = 0;
    for (const UiQuad& q : UiSystem::drawList().quads) {
        if (q.owner != row->GetComponent<Image>()) continue;
        ++rowQuads;
        EXPECT_TRUE(q.clipped);
    }
    EXPECT_EQ(rowQuads, 1);
}

// Follows one 100x100 image with its lower left corner at (100, 100) through its fill modes. A
// setting shows in the draw list only after the next UiSystem::Frame, while Raycast answers to a
// new fillAmount straight away.
TEST_F(UiTest, ImageFillsAndFallbacks) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = MakeRect("img", canvas->transform(), {0, 0}, {0, 0}, {100, 100}, {100, 100}, {0, 0});
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->type = Image::Type::Filled;
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillAmount = 0.25f;
    UiSystem::Frame();
    Rect b = UiSystem::drawList().BoundsOf(img);
    EXPECT_EQ(b, Rect(100, 100, 25, 100));
    // Origin 1 fills from the right edge, so the 25 wide strip starts at 200 - 25 = 175.
    img->fillOrigin = 1;
    UiSystem::Frame();
    EXPECT_EQ(UiSystem::drawList().BoundsOf(img), Rect(175, 100, 25, 100));
    // Radial: a quarter from the top, clockwise, covers the top-right quarter.
    img->fillMethod = Image::FillMethod::Radial360;
    // For the radial fill, origin 2 is the top. A clockwise quarter from there covers (150, 150)
    // to (200, 200), since y grows upwards.
    img->fillOrigin = 2;
    img->fillClockwise = true;
    img->fillAmount = 0.25f;
    UiSystem::Frame();
    b = UiSystem::drawList().BoundsOf(img);
    EXPECT_NEAR(b.x, 150, 1e-3f);
    EXPECT_NEAR(b.y, 150, 1e-3f);
    EXPECT_NEAR(b.width, 50, 1e-3f);
    EXPECT_NEAR(b.height, 50, 1e-3f);
    // Raycasts only hit the filled part.
    EXPECT_TRUE(img->Raycast({190, 190}));
    EXPECT_FALSE(img->Raycast({110, 110}));
    // Three quarters: everything but the top-left quarter.
    img->fillAmount = 0.75f;
    EXPECT_TRUE(img->Raycast({110, 110}));
    EXPECT_FALSE(img->Raycast({110, 190}));
    // A missing sprite: one error, the plain colour is drawn.
    LogCapture logs;
    EXPECT_FALSE(img->SetSpriteFromResource("Sprites/NoSuchSprite"));
    // Asking again for the same missing name fails again but logs nothing more, so a repeated
    // lookup does not flood the log.
    EXPECT_FALSE(img->SetSpriteFromResource("Sprites/NoSuchSprite"));
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    // A simple image ignores fillAmount, which is still 0.75 here, and draws its full rectangle.
    img->type = Image::Type::Simple;
    UiSystem::Frame();
    EXPECT_EQ(UiSystem::drawList().BoundsOf(img), Rect(100, 100, 100, 100));
    // Outline: four copies behind the graphic.
    rt->gameObject()->AddComponent<Outline>()->effectDistance = {2, 2};
    UiSystem::Frame();
    int mine = 0;
    for (const UiQuad& q : UiSystem::drawList().quads) mine += q.owner == img;
    EXPECT_EQ(mine, 5);
    EXPECT_EQ(UiSystem::drawList().BoundsOf(img), Rect(98, 98, 104, 104));
    EXPECT_EQ(UiSystem::drawList().quads.back().color, Color::white());  // the original on top
}

TEST_F(UiTest, TextLabelsDrawInsideTheirRectangleAndSurviveAMissingFont) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = MakeRect("label", canvas->transform(), {0, 0}, {0, 0}, {100, 100}, {300, 60}, {0, 0});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = "Hello";
    t->fontSize = 24;
    t->alignment = TextAnchor::MiddleCenter;
    LogCapture logs;
    // A font that cannot be found costs one error and the label still draws, as the quads checked
    // below show.
    t->SetFontByName("NoSuchFont-Regular");
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    UiSystem::Frame();
    Rect b = UiSystem::drawList().BoundsOf(t);
    // One quad for each of the five letters in "Hello".
    EXPECT_EQ(UiSystem::drawList().size(), 5u);
    EXPECT_GT(b.xMin(), 100);
    EXPECT_LT(b.xMax(), 400);
    // The rectangle's middle is (250, 130). The margin of 8 is there because the bounds follow the
    // glyphs, whose shapes are not even around the middle of the line.
    EXPECT_NEAR(b.center().x, 250, 8);
    EXPECT_NEAR(b.center().y, 130, 8);
}

// Panels are 200 wide, so panel n is in view when the content stands at x = -200 * n. Each gesture
// starts from the panel where the last one settled.
TEST_F(UiTest, CarouselSnapsToWholePanels) {
    Canvas* canvas = MakeCanvas();
    RectTransform* view = Box("carousel", canvas->transform(), {0, 0}, {200, 100});
    view->gameObject()->AddComponent<Image>();
    RectTransform* content = Box("content", view, {0, 0}, {200, 100});
    for (int i = 0; i < 4; ++i) Box("panel", content, {0, 0}, {200, 100});
    auto* car = view->gameObject()->AddComponent<Carousel>();
    car->content = content;
    // Snaps without animation and before the listener is added, so the starting panel is not among
    // the recorded changes.
    car->SnapTo(0, false);
    std::vector<int> changes;
    car->onIndexChanged.Add([&](int i) { changes.push_back(i); });
    // A long drag to the left past half a panel and a bit: lands on the nearest panel.
    EventSystem::InjectPointerDown(-1, {400, 300});
    EventSystem::InjectPointerMove(-1, {380, 300});
    // The pointer has gone 250 to the left, or 1.25 panels, and the nearest whole panel is 1.
    EventSystem::InjectPointerMove(-1, {150, 300});
    EventSystem::InjectPointerUp(-1, {150, 300});
    PlayerLoop::Step(30);
    EXPECT_EQ(car->currentIndex(), 1);
    EXPECT_NEAR(content->anchoredPosition().x, -200.0f, 1e-3f);
    // A short swipe still turns one panel.
    EventSystem::InjectPointerDown(-1, {400, 300});
    // 40 is only a fifth of a panel, so picking the nearest one would fall back to panel 1. The
    // swipe turns the page by its direction instead.
    EventSystem::InjectPointerMove(-1, {360, 300});
    EventSystem::InjectPointerUp(-1, {360, 300});
    PlayerLoop::Step(30);
    EXPECT_EQ(car->currentIndex(), 2);
    EXPECT_NEAR(content->anchoredPosition().x, -400.0f, 1e-3f);
    // An index past the end is held to the last panel, 3, and that number is also what the event
    // reports.
    car->SnapTo(99);
    PlayerLoop::Step(30);
    EXPECT_EQ(car->currentIndex(), 3);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3}));
}

// The wheel is centred at (400, 300) with a radius of 100. The angle counted anticlockwise from
// the right gives the hue, and the distance from the middle gives the saturation.
TEST_F(UiTest, ColorPickerShowsAndReportsColours) {
    Canvas* canvas = MakeCanvas();
    RectTransform* w = Box("wheel", canvas->transform(), {0, 0}, {200, 200});
    auto* img = w->gameObject()->AddComponent<Image>();
    RectTransform* marker = Box("marker", canvas->transform(), {0, 0}, {10, 10});
    auto* picker = w->gameObject()->AddComponent<ColorPicker>();
    picker->wheel = img;
    picker->marker = marker;
    // The wheel's sprite is made by the picker once a frame has run; the Image was given none.
    PlayerLoop::Step(1);
    ASSERT_TRUE(img->sprite);
    std::vector<Color> reported;
    picker->onColorChanged.Add([&](Color c) { reported.push_back(c); });
    picker->set_color(Color(1, 0, 0, 1));  // shown, not reported
    EXPECT_TRUE(reported.empty());
    EXPECT_NEAR(marker->position().x, 500, 0.5f);  // hue 0 at the right edge
    EXPECT_NEAR(marker->position().y, 300, 0.5f);
    // A press at the top of the wheel picks hue 1/4 (yellow-green), full saturation.
    EventSystem::InjectPointerDown(-1, {400, 399});
    EventSystem::InjectPointerUp(-1, {400, 399});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(picker->hue(), 0.25f, 1e-3f);
    EXPECT_NEAR(reported[0].r, 0.5f, 0.02f);
    EXPECT_NEAR(reported[0].g, 1.0f, 0.02f);
    EXPECT_NEAR(reported[0].b, 0.0f, 0.02f);
}

// Both tweens last one second and use linear easing, so that half the time means half the way: 30
// frames of 1/60 s give x = 50 and alpha 0.5.
TEST_F(UiTest, UiTweensMoveFadeAndDieWithTheirTarget) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Box("panel", canvas->transform(), {0, 0}, {100, 100});
    auto* img = rt->gameObject()->AddComponent<Image>();
    UiTweens::AnchorPos(rt, {100, 0}, 1.0f)->SetEase(Ease::Linear);
    UiTweens::Fade(img, 0.0f, 1.0f)->SetEase(Ease::Linear);
    PlayerLoop::Step(30, 1.0f / 60.0f);
    EXPECT_NEAR(rt->anchoredPosition().x, 50.0f, 0.01f);
    EXPECT_NEAR(img->color.a, 0.5f, 0.01f);
    auto c = rt->GetWorldCorners();
    EXPECT_NEAR(c[0].x, 400.0f, 0.01f);  // 350 + 50
    // Destroyed while both tweens are half done. A tween that outlived its target would go on
    // writing to a dead RectTransform or Image during the frames that follow.
    Object::Destroy(rt->gameObject());
    PlayerLoop::Step(60, 1.0f / 60.0f);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

// Runs each row through set_text and through typing, since both routes must count characters and
// not bytes. Four two-byte letters take 8 bytes and are kept whole; a limit of four bytes would
// leave two of them.
TEST_F(UiTest, CharacterLimitCountsCharactersOnBothSidesOfIt) {
    Canvas* canvas = MakeCanvas();
    InputField* f = MakeInput(canvas->transform());
    f->set_characterLimit(4);
    const std::string ain = "\u0639";  // two bytes in UTF-8
    struct Row {
        const char* what;
        std::string in, kept;
    };
    const Row rows[] = {
        {"three letters", "abc", "abc"},
        {"four letters", "abcd", "abcd"},
        {"five letters", "abcde", "abcd"},
        {"four two-byte letters", ain + ain + ain + ain, ain + ain + ain + ain},
        {"five two-byte letters", ain + ain + ain + ain + ain, ain + ain + ain + ain},
        {"mixed, at the limit", "a" + ain + "b" + ain, "a" + ain + "b" + ain},
    };
    for (const Row& r : rows) {
        f->set_text("");
        f->set_text(r.in);
        EXPECT_EQ(f->text(), r.kept) << r.what << " (set)";
        // Emptied again, because the field is full after most rows and typing would then be
        // refused whatever the rule.
        f->set_text("");
        f->ProcessText(r.in);
        EXPECT_EQ(f->text(), r.kept) << r.what << " (typed)";
    }
}
