/*
 * Keeps an editable text with caret, selection, clipboard and focus, and mirrors it to a label.
 * Typed and pasted characters go through Append, which filters and validates, then Insert, which
 * replaces the selection and enforces the limit; whole strings set from code or a scene go through
 * SetText. Both routes re-encode text_ into textUtf8_ and refresh the label. Indices count decoded
 * characters in text_, not UTF-8 bytes, and the selection lies between anchor_ and caret_. One
 * shared pointer holds the focused field, so activating a field deactivates the previous one.
 */
#include "engine/ui/InputField.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// The one focus slot shared by the fields. It is a raw pointer, so a field has to clear it before
// it goes away; DeactivateInputField does that.
InputField*& FocusedField() {
    static InputField* f = nullptr;
    return f;
}

std::string& LocalClipboard() {
    static std::string c;
    return c;
}

bool HasVideo() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool IsAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Letters of any script, roughly: ASCII letters and the letter blocks above Latin-1's
// symbols, without the general punctuation, digits and symbol blocks.
bool IsLetter(char32_t c) {
    if (IsAsciiLetter(c)) return true;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F))
        return false;
    if ((c >= 0x0660 && c <= 0x066D) || (c >= 0x06F0 && c <= 0x06F9) || c == 0x060C || c == 0x061B ||
        c == 0x061F || c == 0x06D4)
        return false;
    return true;
}

// Shifts ASCII letters by 32, the distance between the two cases; accented letters come back
// unchanged, so Name validation leaves their case alone.
char32_t ToUpper(char32_t c) {
    return (c >= U'a' && c <= U'z') ? c - 32 : c;
}
char32_t ToLower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}

}  // namespace

InputField* InputField::focused() {
    return FocusedField();
}

void InputField::SetClipboard(std::string_view utf8) {
    LocalClipboard() = std::string(utf8);
    if (HasVideo()) SDL_SetClipboardText(LocalClipboard().c_str());
}

std::string InputField::GetClipboard() {
    // Prefers the system clipboard, which another program may have filled. SDL hands over an
    // allocated buffer, so it is copied and then released with SDL_free.
    if (HasVideo() && SDL_HasClipboardText()) {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        SDL_free(t);
        return s;
    }
    return LocalClipboard();
}

void InputField::Awake() {
    // The content type comes before SetText, which validates with the validation_ that
    // ApplyContentType may replace.
    Selectable::Awake();
    ApplyContentType();
    // The text read from a scene file goes through the same rules as any other.
    SetText(Utf8::Decode(textUtf8_), false);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

// Ends editing before the base class is disabled, so onEndEdit still fires and the focus slot does
// not keep pointing at a disabled field.
void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

// ---- text ----

int InputField::ClampIndex(int i) const {
    return std::clamp(i, 0, static_cast<int>(text_.size()));
}

void InputField::Changed() {
    textUtf8_ = Utf8::Encode(text_);
    UpdateLabel();
    onValueChanged.Invoke(textUtf8_);
}

// Replaces the whole text. onValueChanged compares the result after validation and cutting with
// the old text, so a value that ends up the same stays silent.
void InputField::SetText(std::u32string value, bool notify) {
    if (validation_ != CharacterValidation::None) {
        std::u32string out;
        // Rebuilds the string as if typed into an empty field, so each rule sees the characters
        // accepted so far. With Integer, "-12-3" becomes "-123": the second minus arrives at
        // position 3 and is refused.
        for (char32_t c : value)
            if (char32_t v = Validate(out, static_cast<int>(out.size()), c)) out.push_back(v);
        value = std::move(out);
    }
    if (characterLimit_ > 0 && static_cast<int>(value.size()) > characterLimit_)
        value.resize(static_cast<size_t>(characterLimit_));
    const bool changed = value != text_;
    text_ = std::move(value);
    caret_ = ClampIndex(caret_);
    anchor_ = ClampIndex(anchor_);
    textUtf8_ = Utf8::Encode(text_);
    UpdateLabel();
    if (changed && notify) onValueChanged.Invoke(textUtf8_);
}

void InputField::set_text(std::string_view value) {
    SetText(Utf8::Decode(value), true);
}
void InputField::SetTextWithoutNotify(std::string_view value) {
    SetText(Utf8::Decode(value), false);
}

// 0 means no limit, and negative values are stored as 0. Text already too long is cut at once.
void InputField::set_characterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    if (characterLimit_ > 0 && static_cast<int>(text_.size()) > characterLimit_) SetText(text_, true);
}

// ---- content types ----

void InputField::ApplyContentType() {
    // Standard and Autocorrected leave lineType_ alone, so they can be multi-line; Custom leaves
    // all the settings as they were.
    switch (contentType_) {
        case ContentType::Standard:
            inputType_ = InputType::Standard;
            keyboardType_ = KeyboardType::Default;
            validation_ = CharacterValidation::None;
            break;
        case ContentType::Autocorrected:
            inputType_ = InputType::AutoCorrect;
            keyboardType_ = KeyboardType::Default;
            validation_ = CharacterValidation::None;
            break;
        case ContentType::IntegerNumber:
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Standard;
            keyboardType_ = KeyboardType::NumberPad;
            validation_ = CharacterValidation::Integer;
            break;
        case ContentType::DecimalNumber:
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Standard;
            keyboardType_ = KeyboardType::NumbersAndPunctuation;
            validation_ = CharacterValidation::Decimal;
            break;
        case ContentType::Alphanumeric:
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Standard;
            keyboardType_ = KeyboardType::ASCIICapable;
            validation_ = CharacterValidation::Alphanumeric;
            break;
        case ContentType::Name:
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Standard;
            keyboardType_ = KeyboardType::NamePhonePad;
            validation_ = CharacterValidation::Name;
            break;
        case ContentType::EmailAddress:
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Standard;
            keyboardType_ = KeyboardType::EmailAddress;
            validation_ = CharacterValidation::EmailAddress;
            break;
        case ContentType::Password:
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Password;
            keyboardType_ = KeyboardType::Default;
            validation_ = CharacterValidation::None;
            break;
        case ContentType::Pin:
            // Digits only: a PIN has no sign.
            lineType_ = LineType::SingleLine;
            inputType_ = InputType::Password;
            keyboardType_ = KeyboardType::NumberPad;
            validation_ = CharacterValidation::Digits;
            break;
        case ContentType::Custom:
            break;
    }
}

void InputField::set_contentType(ContentType t) {
    contentType_ = t;
    ApplyContentType();
    SetText(text_, true);
}
// Standard and Autocorrected do not dictate a line type, so they survive this change. The rest
// become Custom, so that a later ApplyContentType does not undo the choice.
void InputField::set_lineType(LineType t) {
    lineType_ = t;
    if (contentType_ != ContentType::Standard && contentType_ != ContentType::Autocorrected)
        contentType_ = ContentType::Custom;
}
// Setting this by hand turns the content type into Custom; otherwise the next ApplyContentType, in
// Awake for example, could overwrite it.
void InputField::set_inputType(InputType t) {
    inputType_ = t;
    contentType_ = ContentType::Custom;
}
void InputField::set_keyboardType(KeyboardType t) {
    keyboardType_ = t;
    contentType_ = ContentType::Custom;
}
void InputField::set_characterValidation(CharacterValidation v) {
    validation_ = v;
    contentType_ = ContentType::Custom;
}

// Returns the character to insert at pos, possibly with its case changed, or 0 to refuse it.
char32_t InputField::Validate(const std::u32string& text, int pos, char32_t ch) const {
    if (ch == 0) return 0;
    const char32_t last =
        pos > 0 && pos <= static_cast<int>(text.size()) ? text[static_cast<size_t>(pos - 1)] : 0;
    switch (validation_) {
        case CharacterValidation::None:
            return ch;
        case CharacterValidation::Digits:
            return IsDigit(ch) ? ch : 0;
        case CharacterValidation::Integer:
        case CharacterValidation::Decimal: {
            const bool signAtStart = !text.empty() && text[0] == U'-';
            // Nothing goes in front of a leading minus.
            if (signAtStart && pos == 0) return 0;
            if (IsDigit(ch)) return ch;
            if (ch == U'-' && pos == 0 && !signAtStart) return ch;
            // One separator in total, point or comma: "1.5" refuses a further ',' as well as a
            // second '.'.
            if (validation_ == CharacterValidation::Decimal && (ch == U'.' || ch == U',') &&
                text.find(U'.') == std::u32string::npos && text.find(U',') == std::u32string::npos)
                return ch;
            return 0;
        }
        case CharacterValidation::Alphanumeric:
            return (IsAsciiLetter(ch) || IsDigit(ch)) ? ch : 0;
        case CharacterValidation::Name:
            if (IsLetter(ch)) {
                // Capitals at word starts, lower case elsewhere: "jOHN smith" becomes "John
                // Smith". After an apostrophe the case is kept as typed, so both "O'Brien" and
                // "O'brien" can be entered.
                if (pos == 0 || last == U' ') return ToUpper(ch);
                if (last != U'\'') return ToLower(ch);
                return ch;
            }
            if (ch == U'\'')
                return (pos > 0 && last != U' ' && last != U'\'' && text.find(U'\'') == std::u32string::npos)
                           ? ch
                           : 0;
            if (ch == U' ') return (pos > 0 && last != U' ' && last != U'\'') ? ch : 0;
            return 0;
        case CharacterValidation::EmailAddress: {
            if (IsAsciiLetter(ch) || IsDigit(ch)) return ch;
            if (ch == U'@') return text.find(U'@') == std::u32string::npos ? ch : 0;
            static const std::u32string kSpecial = U"!#$%&'*+-/=?^_`{|}~";
            if (kSpecial.find(ch) != std::u32string::npos) return ch;
            // Looks at both neighbours, because the caret may be in the middle: in "a.b" a '.' is
            // refused at position 1 and at position 2.
            if (ch == U'.') {
                const char32_t next =
                    pos < static_cast<int>(text.size()) ? text[static_cast<size_t>(pos)] : 0;
                return (last != U'.' && next != U'.') ? ch : 0;
            }
            return 0;
        }
    }
    return ch;
}

// ---- editing ----

bool InputField::DeleteSelection() {
    // Leaves the call to Changed to the caller, so that replacing a selection notifies once. With
    // anchor 5 and caret 2, characters 2 to 4 go and both indices become 2.
    if (anchor_ == caret_) return false;
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    text_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    caret_ = anchor_ = a;
    return true;
}

// The selection goes before the limit is checked, so typing over it works in a full field: with
// limit 4 and "abcd", selecting "bc" and typing x gives "axd".
void InputField::Insert(char32_t c) {
    const bool deleted = DeleteSelection();
    if (characterLimit_ > 0 && static_cast<int>(text_.size()) >= characterLimit_) {
        if (deleted) Changed();
        return;
    }
    text_.insert(text_.begin() + caret_, c);
    caret_ = anchor_ = caret_ + 1;
    Changed();
}

// Gate for typed and pasted characters. Newlines are accepted in MultiLineNewline fields alone,
// and tab is the other character below 0x20 allowed. onValidateInput, when set, takes the place of
// the built-in validation and may swap the character.
void InputField::Append(char32_t c) {
    if (readOnly || c == 0) return;
    if (c == U'\r') c = U'\n';
    if (c == U'\n' && lineType_ != LineType::MultiLineNewline) return;
    if (c < 0x20 && c != U'\n' && c != U'\t') return;  // other control characters never go in
    const int pos = std::min(caret_, anchor_);
    if (onValidateInput)
        c = onValidateInput(textUtf8_, pos, c);
    else if (validation_ != CharacterValidation::None)
        c = Validate(text_, pos, c);
    if (c == 0) return;
    Insert(c);
}

void InputField::ProcessText(std::string_view utf8) {
    for (char32_t c : Utf8::Decode(utf8)) Append(c);
}

void InputField::Paste(std::string_view utf8) {
    if (readOnly) return;
    std::u32string s = Utf8::Decode(utf8);
    if (!multiLine()) {
        // One line: breaks become nothing.
        s.erase(std::remove_if(s.begin(), s.end(), [](char32_t c) { return c == U'\n' || c == U'\r'; }),
                s.end());
    }
    for (char32_t c : s) Append(c);
}

void InputField::SetComposition(std::string_view utf8) {
    composition_ = std::string(utf8);
    UpdateLabel();
}

// Without shift anchor_ follows the caret; with shift it stays and the selection grows or shrinks.
// n stays valid inside move because the keys using it do not change the text.
void InputField::ProcessKey(KeyCode key, bool shift, bool ctrl) {
    const int n = static_cast<int>(text_.size());
    auto move = [&](int to) {
        caret_ = std::clamp(to, 0, n);
        if (!shift) anchor_ = caret_;
    };
    switch (key) {
        case KeyCode::Backspace:
            if (readOnly) break;
            if (DeleteSelection())
                Changed();
            else if (caret_ > 0) {
                text_.erase(static_cast<size_t>(caret_ - 1), 1);
                caret_ = anchor_ = caret_ - 1;
                Changed();
            }
            break;
        case KeyCode::Delete:
            if (readOnly) break;
            if (DeleteSelection())
                Changed();
            else if (caret_ < n) {
                text_.erase(static_cast<size_t>(caret_), 1);
                Changed();
            }
            break;
        case KeyCode::LeftArrow:
            // Without shift an arrow first collapses the selection to the edge on its side: with
            // anchor 2 and caret 5, Left goes to 2 and Right to 5. With shift, Left moves the
            // caret to 4.
            if (!shift && anchor_ != caret_)
                move(std::min(anchor_, caret_));
            else
                move(caret_ - 1);
            break;
        case KeyCode::RightArrow:
            if (!shift && anchor_ != caret_)
                move(std::max(anchor_, caret_));
            else
                move(caret_ + 1);
            break;
        case KeyCode::Home:
            move(0);
            break;
        case KeyCode::End:
            move(n);
            break;
        case KeyCode::Return:
        case KeyCode::KeypadEnter:
            // Ctrl+Return submits even in a newline field. onSubmit runs before onEndEdit, which
            // DeactivateInputField raises.
            if (lineType_ == LineType::MultiLineNewline && !ctrl) {
                Append(U'\n');
            } else {
                onSubmit.Invoke(textUtf8_);
                DeactivateInputField();
            }
            break;
        case KeyCode::Escape:
            // Cancel: back to the text the field had when it got focus.
            if (text_ != original_) {
                // Changed runs before the field is deactivated, so onEndEdit reports the restored
                // text.
                text_ = original_;
                caret_ = anchor_ = ClampIndex(caret_);
                Changed();
            }
            DeactivateInputField();
            break;
        case KeyCode::A:
            if (ctrl) SelectAll();
            break;
        case KeyCode::C:
            // Copy and cut are off for passwords, since selectedText returns the real characters
            // rather than the mask.
            if (ctrl && inputType_ != InputType::Password) SetClipboard(selectedText());
            break;
        case KeyCode::X:
            if (ctrl && !readOnly && inputType_ != InputType::Password) {
                SetClipboard(selectedText());
                if (DeleteSelection()) Changed();
            }
            break;
        case KeyCode::V:
            if (ctrl) Paste(GetClipboard());
            break;
        default:
            break;
    }
}

std::string InputField::selectedText() const {
    const int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    return Utf8::Encode(
        std::u32string_view(text_).substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(text_.size());
}

void InputField::set_caretPosition(int p) {
    caret_ = anchor_ = ClampIndex(p);
}
void InputField::set_selectionAnchorPosition(int p) {
    anchor_ = ClampIndex(p);
}

// ---- focus ----

void InputField::ActivateInputField() {
    // A second call while focused has to stop here, or it would overwrite original_ with
    // half-edited text and Escape could not go back.
    if (!isActiveAndEnabled() || !IsInteractable() || focused_) return;
    // The other field is closed first because its SDL_StopTextInput would otherwise switch off the
    // input started below.
    if (InputField* other = FocusedField(); other && other != this) other->DeactivateInputField();
    focused_ = true;
    FocusedField() = this;
    original_ = text_;
    caret_ = anchor_ = static_cast<int>(text_.size());
    blink_ = 0.0f;
    if (HasVideo()) SDL_StartTextInput();
}

// focused_ is cleared first because deselecting the object at the end can come back through
// OnDeselect; the guard then stops that call, and onEndEdit does not fire twice. Listeners run
// with the composition and selection already gone.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    composition_.clear();
    if (FocusedField() == this) FocusedField() = nullptr;
    if (HasVideo()) SDL_StopTextInput();
    anchor_ = caret_;
    UpdateLabel();
    onEndEdit.Invoke(textUtf8_);
    if (EventSystem::currentSelectedGameObject() == gameObject()) EventSystem::SetSelectedGameObject(nullptr);
}

void InputField::OnSelect() {
    ActivateInputField();
}
void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::Button::Left) return;
    ActivateInputField();
}

// Typed text goes in before the editing keys, so a character and Return arriving in the same frame
// submit with that character included.
void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl) ||
                      Input::GetKey(KeyCode::LeftCommand);
    const std::string& typed = Input::inputString();
    // With a ctrl key held the typed text is dropped, so a shortcut such as Ctrl+V does not also
    // insert its letter.
    if (!typed.empty() && !ctrl) ProcessText(typed);
    static const KeyCode keys[] = {KeyCode::Backspace,  KeyCode::Delete,      KeyCode::LeftArrow,
                                   KeyCode::RightArrow, KeyCode::Home,        KeyCode::End,
                                   KeyCode::Return,     KeyCode::KeypadEnter, KeyCode::Escape,
                                   KeyCode::A,          KeyCode::C,           KeyCode::X,
                                   KeyCode::V};
    for (KeyCode k : keys) {
        // Return or Escape may have ended the edit; the remaining keys of this frame must not act
        // on a closed field.
        if (!focused_) break;
        const bool letter = k == KeyCode::A || k == KeyCode::C || k == KeyCode::X || k == KeyCode::V;
        if (Input::GetKeyDown(k) && (!letter || ctrl)) ProcessKey(k, shift, ctrl);
    }
    blink_ += Time::unscaledDeltaTime();
}

// ---- display ----

std::string InputField::displayText() const {
    // The mask has one character for each in text_, so caret_ is a valid index in either form.
    std::u32string shown = text_;
    if (inputType_ == InputType::Password) shown.assign(text_.size(), asteriskChar);
    if (!composition_.empty()) {
        std::u32string comp = Utf8::Decode(composition_);
        shown.insert(static_cast<size_t>(ClampIndex(caret_)), comp);
    }
    return Utf8::Encode(shown);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) t->text = displayText();
    if (Graphic* p = placeholder.get()) p->set_enabled(text_.empty() && composition_.empty());
}

void InputField::UpdateCaret() {
    Text* label = textComponent.get();
    if (!label) return;
    auto* labelRt = dynamic_cast<RectTransform*>(label->transform());
    if (!labelRt) return;
    // The caret image is built on first focus as a child of the label, and ignores raycasts so
    // that it does not catch clicks.
    if (!caretImage_ && focused_) {
        GameObject* go = GameObject::Create("Caret");
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetParent(labelRt, false);
        Image* img = go->AddComponent<Image>();
        img->raycastTarget = false;
        caretImage_ = img;
    }
    if (!caretImage_) return;
    Image* img = caretImage_.get();
    // Each blink period has a shown and a hidden half. At the default rate 0.85 each lasts about
    // 0.59 seconds; activation sets blink_ to 0, so the caret starts visible. A rate of 0 or less
    // keeps it on.
    const bool visible =
        focused_ && (caretBlinkRate <= 0 || static_cast<int>(blink_ * caretBlinkRate * 2) % 2 == 0);
    img->set_enabled(visible);
    if (!visible) return;
    img->color = caretColor;
    // Caret x: the width of the shown text before the caret (single-line estimate).
    std::u32string before = Utf8::Decode(displayText()).substr(0, static_cast<size_t>(ClampIndex(caret_)));
    // Measured on the displayed text, so a password uses the width of its mask characters, and a
    // composition, which sits after the caret index, does not shift the caret.
    const float w = label->activeFont()->MeasureWidth(before, label->fontSize, label->fontStyle);
    auto* rt = dynamic_cast<RectTransform*>(img->transform());
    const Rect r = labelRt->rect();
    const float h = static_cast<float>(label->fontSize) * 1.2f;
    // Anchored at the label's left middle, with x held to the label's width. A font size of 20
    // gives a height of 24.
    rt->Set({0, 0.5f}, {0, 0.5f}, {std::min(w, r.width), 0}, {static_cast<float>(caretWidth), h}, {0, 0.5f});
}

void InputField::LateUpdate() {
    UpdateLabel();
    UpdateCaret();
}

}  // namespace engine
