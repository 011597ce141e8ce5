#pragma once
// The running application: quitting, identity, and where its data lives.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, Headless, IPhonePlayer };

// "LinuxPlayer", "Android", "Headless", "IPhonePlayer".
const char* PlatformName(RuntimePlatform p);
// The platform a name gives (case-insensitive, also "linux", "iphone", "ios"); none for others.
std::optional<RuntimePlatform> ParsePlatform(std::string_view name);

class Application {
public:
    // Asks the loop to stop after this frame; OnApplicationQuit hooks run first.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();
    static bool isQuitting();
    static bool isPlaying() { return true; }
    static bool isMobilePlatform();
    // Android and IPhonePlayer are the phones.
    static RuntimePlatform platform();
    static void set_platform(RuntimePlatform p);
    // A platform that wins over set_platform until cleared (a command-line choice, so a test
    // run can act as a phone whatever the runner sets up); kept through Reset.
    static void set_platformOverride(std::optional<RuntimePlatform> p);

    static std::string version();
    static void set_version(std::string v);
    static std::string identifier();
    static void set_identifier(std::string id);
    static std::string productName() { return "cargame"; }
    // The user's data folder: $CARGAME_DATA, else $XDG_DATA_HOME/cargame, else ~/.local/share/cargame.
    static std::string persistentDataPath();
    static int targetFrameRate;
    static bool runInBackground;

    static Event<> quitting;
    // Foreground/background notices (phone pause).
    static Event<bool> focusChanged;

    static void Reset();
};

}  // namespace engine
