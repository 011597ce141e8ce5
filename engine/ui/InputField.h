#pragma once
// A text entry: a text label shows what was typed (masked for passwords), a placeholder
// shows while it is empty. Content types pick the line type, masking, keyboard and
// character validation; a per-character callback may replace the validation. The character
// limit holds however the text arrives: typing, pasting or set_text.
//
// While focused it reads typed text and editing keys from Input each frame, and asks SDL for
// text input (on-screen keyboard, IME) when a window exists. The text it keeps is always the
// typed text; converting it for display (right-to-left shaping) is up to the caller.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;
class Image;

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
    ENGINE_COMPONENT(InputField)
public:
    enum class ContentType {
        Standard,
        Autocorrected,
        IntegerNumber,
        DecimalNumber,
        Alphanumeric,
        Name,
        EmailAddress,
        Password,
        Pin,
        Custom
    };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };
    enum class InputType { Standard, AutoCorrect, Password };
    enum class CharacterValidation { None, Integer, Decimal, Alphanumeric, Name, EmailAddress, Digits };
    enum class KeyboardType {
        Default,
        ASCIICapable,
        NumbersAndPunctuation,
        URL,
        NumberPad,
        PhonePad,
        NamePhonePad,
        EmailAddress
    };
    // Given the text, the insertion index (characters) and the added character, the
    // character to insert; 0 refuses it.
    using ValidateInput = std::function<char32_t(const std::string& text, int charIndex, char32_t addedChar)>;

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    char32_t asteriskChar = U'*';
    float caretBlinkRate = 0.85f;
    int caretWidth = 2;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    Color selectionColor{0.66f, 0.8f, 1.0f, 0.75f};
    bool readOnly = false;
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    Event<std::string> onSubmit;
    ValidateInput onValidateInput;

    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        Selectable::VisitFields(self, v);
        v("textComponent", self.textComponent);
        v("placeholder", self.placeholder);
        v("caretBlinkRate", self.caretBlinkRate);
        v("caretWidth", self.caretWidth);
        v("caretColor", self.caretColor);
        v("selectionColor", self.selectionColor);
        v("readOnly", self.readOnly);
        v("contentType", self.contentType_);
        v("lineType", self.lineType_);
        v("inputType", self.inputType_);
        v("keyboardType", self.keyboardType_);
        v("characterValidation", self.validation_);
        v("characterLimit", self.characterLimit_);
        v("text", self.textUtf8_);
    }

    // ---- text ----
    const std::string& text() const { return textUtf8_; }
    // Validated (when a validation is set) and cut to the limit; reports a change.
    void set_text(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    int characterLimit() const { return characterLimit_; }
    void set_characterLimit(int limit);

    // ---- behaviour ----
    ContentType contentType() const { return contentType_; }
    void set_contentType(ContentType t);
    LineType lineType() const { return lineType_; }
    void set_lineType(LineType t);
    InputType inputType() const { return inputType_; }
    void set_inputType(InputType t);
    KeyboardType keyboardType() const { return keyboardType_; }
    void set_keyboardType(KeyboardType t);
    CharacterValidation characterValidation() const { return validation_; }
    void set_characterValidation(CharacterValidation v);
    bool multiLine() const { return lineType_ != LineType::SingleLine; }

    // ---- focus, caret, selection (character indices) ----
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    int caretPosition() const { return caret_; }
    void set_caretPosition(int p);
    int selectionAnchorPosition() const { return anchor_; }
    void set_selectionAnchorPosition(int p);
    int selectionFocusPosition() const { return caret_; }
    void set_selectionFocusPosition(int p) { caret_ = ClampIndex(p); }
    std::string selectedText() const;
    void SelectAll();
    // The focused field (for the window's IME events), null when none.
    static InputField* focused();

    // ---- editing, as the keyboard does it (tests and the window call these) ----
    // Typed text: each character is validated, then inserted at the caret.
    void ProcessText(std::string_view utf8);
    // An editing key: Backspace, Delete, arrows, Home, End, Return, Escape, and with ctrl
    // A (select all), C (copy), X (cut), V (paste).
    void ProcessKey(KeyCode key, bool shift = false, bool ctrl = false);
    // Pasted text goes through the same validation and limit as typing.
    void Paste(std::string_view utf8);
    // IME composition shown at the caret until committed (empty to clear).
    void SetComposition(std::string_view utf8);
    const std::string& composition() const { return composition_; }
    // What the label shows: the text (masked for passwords) with any composition.
    std::string displayText() const;

    static void SetClipboard(std::string_view utf8);
    static std::string GetClipboard();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;

private:
    void ApplyContentType();
    void SetText(std::u32string value, bool notify);
    char32_t Validate(const std::u32string& text, int pos, char32_t ch) const;
    void Append(char32_t c);
    void Insert(char32_t c);
    bool DeleteSelection();
    void Changed();
    int ClampIndex(int i) const;
    void UpdateLabel();
    void UpdateCaret();

    ContentType contentType_ = ContentType::Standard;
    LineType lineType_ = LineType::SingleLine;
    InputType inputType_ = InputType::Standard;
    KeyboardType keyboardType_ = KeyboardType::Default;
    CharacterValidation validation_ = CharacterValidation::None;
    int characterLimit_ = 0;
    std::u32string text_;
    std::string textUtf8_;
    std::string composition_;
    std::u32string original_;  // text when focus came, for Escape
    int caret_ = 0;
    int anchor_ = 0;
    bool focused_ = false;
    float blink_ = 0.0f;
    Ref<Image> caretImage_;
    Ref<Image> selectionImage_;
};

}  // namespace engine
