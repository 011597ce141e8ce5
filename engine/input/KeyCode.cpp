/*
 * Translates between key names and key codes in both directions. Each lookup tries a fixed table
 * of special names first, then falls back to rules for single characters, keypad digits, function
 * keys and mouse buttons, the last three computed as offsets from the first code of their run.
 * Name lookup ignores case, and input that matches nothing gives KeyCode::None or an empty string.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <cctype>
#include <utility>

namespace engine {
namespace {

struct NamedKey {
    const char* name;
    KeyCode key;
};

// Names must be lower case here, because KeyCodeFromName lower-cases its input before comparing.
constexpr std::array kNamed = {
    NamedKey{"backspace", KeyCode::Backspace},
    NamedKey{"tab", KeyCode::Tab},
    NamedKey{"clear", KeyCode::Clear},
    NamedKey{"return", KeyCode::Return},
    NamedKey{"enter", KeyCode::KeypadEnter},
    NamedKey{"pause", KeyCode::Pause},
    NamedKey{"escape", KeyCode::Escape},
    NamedKey{"space", KeyCode::Space},
    NamedKey{"delete", KeyCode::Delete},
    NamedKey{"up", KeyCode::UpArrow},
    NamedKey{"down", KeyCode::DownArrow},
    NamedKey{"right", KeyCode::RightArrow},
    NamedKey{"left", KeyCode::LeftArrow},
    NamedKey{"insert", KeyCode::Insert},
    NamedKey{"home", KeyCode::Home},
    NamedKey{"end", KeyCode::End},
    NamedKey{"page up", KeyCode::PageUp},
    NamedKey{"page down", KeyCode::PageDown},
    NamedKey{"numlock", KeyCode::Numlock},
    NamedKey{"caps lock", KeyCode::CapsLock},
    NamedKey{"scroll lock", KeyCode::ScrollLock},
    NamedKey{"right shift", KeyCode::RightShift},
    NamedKey{"left shift", KeyCode::LeftShift},
    NamedKey{"right ctrl", KeyCode::RightControl},
    NamedKey{"left ctrl", KeyCode::LeftControl},
    NamedKey{"right alt", KeyCode::RightAlt},
    NamedKey{"left alt", KeyCode::LeftAlt},
    NamedKey{"left cmd", KeyCode::LeftCommand},
    NamedKey{"right cmd", KeyCode::RightCommand},
    NamedKey{"menu", KeyCode::Menu},
    NamedKey{"[.]", KeyCode::KeypadPeriod},
    NamedKey{"[/]", KeyCode::KeypadDivide},
    NamedKey{"[*]", KeyCode::KeypadMultiply},
    NamedKey{"[-]", KeyCode::KeypadMinus},
    NamedKey{"[+]", KeyCode::KeypadPlus},
    NamedKey{"[=]", KeyCode::KeypadEquals},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF and a plain char may be negative,
    // hence the cast through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    std::string n = Lower(name);
    if (n.empty()) return KeyCode::None;
    for (const auto& k : kNamed)
        if (n == k.name) return k.key;
    // A single character maps straight to its character code, which relies on the printable keys'
    // enumerators having their ASCII values.
    if (n.size() == 1) {
        unsigned char c = static_cast<unsigned char>(n[0]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 32 && c < 127 && !std::isupper(c)))
            return static_cast<KeyCode>(c);
    }
    // "[7]" gives Keypad0 + 7, so Keypad0 to Keypad9 must stay consecutive.
    if (n.size() == 3 && n[0] == '[' && n[2] == ']' && n[1] >= '0' && n[1] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + (n[1] - '0'));
    // A lone "f" has already returned as a letter. Longer names starting with f end here unless
    // the rest is digits, so a special name beginning with f has to go in the table.
    if (n.size() >= 2 && n[0] == 'f') {
        int v = 0;
        for (size_t i = 1; i < n.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(n[i]))) return KeyCode::None;
            v = v * 10 + (n[i] - '0');
            // Stopping past 12 also keeps a long run of digits from overflowing v.
            if (v > 12) return KeyCode::None;
        }
        // "f12" gives F1 + 11, while "f0" leaves v at 0 and falls through to None.
        if (v >= 1) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + v - 1);
    }
    if (n.size() == 7 && n.rfind("mouse ", 0) == 0 && n[6] >= '0' && n[6] <= '6')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + (n[6] - '0'));
    return KeyCode::None;
}

std::string KeyCodeName(KeyCode key) {
    for (const auto& k : kNamed)
        if (k.key == key) return k.name;
    int v = static_cast<int>(key);
    // Starts above 32 because the space key gets its name from the table.
    if (v > 32 && v < 127) return std::string(1, static_cast<char>(v));
    if (key >= KeyCode::Keypad0 && key <= KeyCode::Keypad9)
        return "[" + std::to_string(v - static_cast<int>(KeyCode::Keypad0)) + "]";
    if (key >= KeyCode::F1 && key <= KeyCode::F12)
        return "f" + std::to_string(v - static_cast<int>(KeyCode::F1) + 1);
    if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse6)
        return "mouse " + std::to_string(v - static_cast<int>(KeyCode::Mouse0));
    return "";
}

}  // namespace engine
