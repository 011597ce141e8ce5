/*
 * Makes objects of Java classes by name, routes their method calls, and carries text messages back
 * to listeners. A JavaObject finds its class through FindClass, keeps the instance its constructor
 * returns, and hands each call to it. Classes from settings text are checked when the text is
 * applied and then answered by SettingsInstance, which can post a message through
 * JavaMessages::Send. Registry and listeners share one BridgeState; Send touches it only inside
 * the task it posts, so the caller's thread does not.
 */
#include "engine/platform/JavaBridge.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"

namespace engine {

namespace {

using BridgeJson = nlohmann::json;

struct Listener {
    int id;
    std::string receiver, method;
    JavaMessages::Handler handler;
};

// The two class maps are kept apart so that new settings can replace the old ones without losing
// classes registered in code. std::less<> lets them be searched by string_view without building a
// string.
struct BridgeState {
    bool settingsRead = false;
    bool resetAdded = false;
    std::map<std::string, JavaConstructor, std::less<>> code;      // registered in code
    std::map<std::string, JavaConstructor, std::less<>> settings;  // from the settings file
    std::vector<Listener> listeners;
    int nextListener = 1;
};

BridgeState& B() {
    static BridgeState s;
    if (!s.resetAdded) {
        // The flag is set once and Reset leaves it alone, so the hook is not added a second time.
        s.resetAdded = true;
        PlayerLoop::AddResetHook([] { JavaBridge::Reset(); });
    }
    return s;
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

JavaValue FromJson(const BridgeJson& j) {
    if (j.is_boolean()) return j.get<bool>();
    // Whole numbers must be tested before is_number, which is true for them too. So 3 becomes
    // int64_t and 3.0 becomes double, and asking for a double from a method that returns 3 throws
    // in CheckType. Null, arrays and objects fall through to the null value.
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) return j.get<std::string>();
    return std::monostate{};
}

// An object the settings file describes: fixed answers, and messages to the receiver its
// constructor was given.
class SettingsInstance : public JavaInstance {
public:
    SettingsInstance(std::string cls, BridgeJson methods, std::vector<JavaValue> ctorArgs)
        : cls_(std::move(cls)), methods_(std::move(methods)), ctorArgs_(std::move(ctorArgs)) {}

    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override {
        // Checks the method and its argument count first, so a call that is refused sends nothing.
        // A missing "args" means 0, and a missing "returns" answers null.
        auto m = methods_.find(method);
        if (m == methods_.end() || !m->is_object())
            throw JavaException("Java class " + cls_ + " has no method " + Quote(method));
        size_t want = m->value("args", size_t{0});
        if (args.size() != want)
            throw JavaException(cls_ + "." + method + " takes " + std::to_string(want) +
                                " arguments, given " + std::to_string(args.size()));
        if (auto send = m->find("send"); send != m->end() && send->is_object()) SendFrom(*send, method);
        auto r = m->find("returns");
        return r == m->end() ? JavaValue{} : FromJson(*r);
    }

private:
    // Reads the constructor argument whose index stands under `key`. CheckClass has already
    // bounded the index, but whether that argument is a text is known only once an object has been
    // made, so it is checked here. A missing key gives the largest size_t, which fails the same
    // range test.
    std::string TextArg(const BridgeJson& send, const char* key, const std::string& method) const {
        size_t i = send.value(key, static_cast<size_t>(-1));
        if (i >= ctorArgs_.size() || !std::holds_alternative<std::string>(ctorArgs_[i]))
            throw JavaException(cls_ + "." + method + ": constructor argument " + std::to_string(i) +
                                " is not a text to send to");
        return std::get<std::string>(ctorArgs_[i]);
    }
    void SendFrom(const BridgeJson& send, const std::string& method) const {
        // With constructor arguments {activity, "Receiver", "OnDone"}, objectFromArg 1 and
        // methodFromArg 2 address the message to Receiver.OnDone. A missing "text" sends an empty
        // one.
        JavaMessages::Send(TextArg(send, "objectFromArg", method), TextArg(send, "methodFromArg", method),
                           send.value("text", std::string()));
    }
    std::string cls_;
    BridgeJson methods_;
    std::vector<JavaValue> ctorArgs_;
};

class EmptyInstance : public JavaInstance {
public:
    explicit EmptyInstance(std::string cls) : cls_(std::move(cls)) {}
    JavaValue Call(const std::string& method, const std::vector<JavaValue>&) override {
        throw JavaException("Java class " + cls_ + " has no method " + Quote(method));
    }

private:
    std::string cls_;
};

void ReadSettingsOnce() {
    auto& b = B();
    if (b.settingsRead) return;
    JavaBridge::LoadSettings();
}

// Code is searched before settings, which gives registered classes their precedence. The pointer
// leads into one of the maps, so use it at once: Reset or newly applied settings destroy what it
// points to.
const JavaConstructor* FindClass(std::string_view name) {
    ReadSettingsOnce();
    auto& b = B();
    if (auto it = b.code.find(name); it != b.code.end()) return &it->second;
    if (auto it = b.settings.find(name); it != b.settings.end()) return &it->second;
    return nullptr;
}

}  // namespace

JavaObject::JavaObject(std::string className, std::vector<JavaValue> args)
    : className_(std::move(className)) {
    const JavaConstructor* make = FindClass(className_);
    if (!make) throw JavaException("no Java class " + Quote(className_) + " in the bridge registry");
    // The constructor may throw its own JavaException, as one from settings does for a wrong
    // argument count; a null result is turned into one below, so a finished JavaObject has an
    // instance for Invoke to use.
    instance_ = (*make)(args);
    if (!instance_) throw JavaException("Java class " + className_ + " could not be made");
}

JavaValue JavaObject::Invoke(const std::string& method, std::vector<JavaValue> args) {
    return instance_->Call(method, args);
}

void JavaObject::Call(const std::string& method, std::vector<JavaValue> args) {
    Invoke(method, std::move(args));
}

void JavaObject::CheckType(const JavaValue& v, std::size_t want, const std::string& what) {
    // The order must match the alternatives of JavaValue, since the variant's index picks the
    // name. A method that returns 5 when a text is wanted has index 2 against 4 and reports
    // "answered long, not String".
    static const char* names[] = {"null", "bool", "long", "double", "String", "Object"};
    if (v.index() != want)
        throw JavaException(what + " answered " + names[v.index()] + ", not " + names[want]);
}

void JavaBridge::RegisterClass(std::string className, JavaConstructor constructor) {
    // Registering a name again replaces its constructor; objects already made keep their instance.
    B().code[std::move(className)] = std::move(constructor);
}

bool JavaBridge::HasClass(std::string_view className) {
    return FindClass(className) != nullptr;
}

std::shared_ptr<JavaObject> JavaBridge::CurrentActivity() {
    static const char* kActivity = "android.app.Activity";
    // An activity class supplied by code or settings is used as it is. Otherwise the empty one is
    // registered, again after a Reset has cleared it, and each call makes a new object.
    if (!FindClass(kActivity))
        RegisterClass(kActivity, [](const std::vector<JavaValue>&) {
            return std::make_unique<EmptyInstance>(kActivity);
        });
    return std::make_shared<JavaObject>(kActivity);
}

namespace {
bool IsCount(const BridgeJson& j) {
    // The parser stores whole numbers from zero up as unsigned, so -1 and 2.0 are both refused as
    // counts.
    return j.is_number_unsigned();
}

// Why a class description cannot be used, or empty when it can.
std::string CheckClass(const BridgeJson& desc) {
    if (!desc.is_object()) return "not an object";
    auto ctor = desc.find("constructorArgs");
    if (ctor != desc.end() && !IsCount(*ctor)) return "\"constructorArgs\" is not a count";
    // This count bounds the "send" indices below: 3 allows 0 to 2, and an absent count is 0, so
    // such a class cannot send at all.
    size_t ctorArgs = ctor == desc.end() ? 0 : ctor->get<size_t>();
    auto methods = desc.find("methods");
    // A class without methods is valid: it can be made, but each call on it throws.
    if (methods == desc.end()) return {};
    if (!methods->is_object()) return "\"methods\" is not an object";
    for (auto& m : methods->items()) {
        const auto& d = m.value();
        std::string at = "method \"" + m.key() + "\" ";
        if (!d.is_object()) return at + "is not an object";
        if (auto a = d.find("args"); a != d.end() && !IsCount(*a))
            return at + "has an \"args\" that is not a count";
        auto send = d.find("send");
        if (send == d.end()) continue;
        if (!send->is_object()) return at + "has a \"send\" that is not an object";
        for (const char* key : {"objectFromArg", "methodFromArg"}) {
            auto k = send->find(key);
            if (k == send->end() || !IsCount(*k) || k->get<size_t>() >= ctorArgs)
                return at + "sends with \"" + key + "\" outside its constructor arguments";
        }
        if (auto t = send->find("text"); t != send->end() && !t->is_string())
            return at + "sends a text that is not one";
    }
    return {};
}
}  // namespace

void JavaBridge::LoadSettings(std::string_view resourcePath) {
    auto& b = B();
    // Marked before the read, so a missing file is not looked for again on each lookup until
    // Reset.
    b.settingsRead = true;
    b.settings.clear();
    auto text = Resources::ReadText(resourcePath);
    if (!text) return;  // no Java classes answered on this machine
    ApplySettings(*text, resourcePath);
}

int JavaBridge::ApplySettings(std::string_view text, std::string_view source) {
    auto& b = B();
    // Text applied before the first lookup counts as the settings, so the default file is not
    // loaded over it later.
    b.settingsRead = true;
    // Cleared before parsing, so a refused text leaves no settings classes rather than the earlier
    // ones.
    b.settings.clear();
    auto j = BridgeJson::parse(text, nullptr, false);
    auto classes = j.is_object() ? j.find("classes") : j.end();
    if (j.is_discarded() || !j.is_object() || classes == j.end() || !classes->is_object()) {
        Log::Error("[JavaBridge] " + std::string(source) + " refused: no \"classes\" object");
        return 0;
    }
    for (auto& item : classes->items()) {
        const std::string name = item.key();
        const BridgeJson& desc = item.value();
        if (std::string why = CheckClass(desc); !why.empty()) {
            Log::Error("[JavaBridge] " + std::string(source) + ": class " + name + " left out: " + why);
            continue;
        }
        size_t ctorArgs = desc.value("constructorArgs", size_t{0});
        BridgeJson methods = desc.value("methods", BridgeJson::object());
        // Name, count and methods are captured by copy because `desc` refers into the parsed
        // document, which is gone when this function returns.
        b.settings[name] = [name, ctorArgs, methods](const std::vector<JavaValue>& args) {
            if (args.size() != ctorArgs)
                throw JavaException("Java class " + name + " takes " + std::to_string(ctorArgs) +
                                    " constructor arguments, given " + std::to_string(args.size()));
            return std::make_unique<SettingsInstance>(name, methods, args);
        };
    }
    return static_cast<int>(b.settings.size());
}

void JavaBridge::Reset() {
    auto& b = B();
    b.code.clear();
    b.settings.clear();
    b.settingsRead = false;
    // nextListener is left running, so an id from before the reset cannot remove a listener added
    // after it.
    b.listeners.clear();
}

int JavaMessages::Listen(std::string receiver, std::string method, Handler handler) {
    auto& b = B();
    // Removing the earlier match keeps at most one listener per receiver and method, which lets
    // Send stop at the first. It must come before the push below, which moves both names away.
    std::erase_if(b.listeners,
                  [&](const Listener& l) { return l.receiver == receiver && l.method == method; });
    int id = b.nextListener++;
    b.listeners.push_back({id, std::move(receiver), std::move(method), std::move(handler)});
    return id;
}

void JavaMessages::Unlisten(int id) {
    std::erase_if(B().listeners, [id](const Listener& l) { return l.id == id; });
}

void JavaMessages::Send(std::string receiver, std::string method, std::string text) {
    // The listener is looked up when the task runs, not when Send is called: one added in between
    // gets the message, and one removed in between does not.
    MainThread::Post([receiver = std::move(receiver), method = std::move(method), text = std::move(text)] {
        for (const auto& l : B().listeners)
            if (l.receiver == receiver && l.method == method) {
                auto handler = l.handler;  // may unlisten while it runs
                handler(text);
                // Returning at once also avoids stepping on through a list the handler may have
                // changed.
                return;
            }
        Log::Warning("[JavaBridge] message to " + Quote(receiver) + "." + method +
                     " has no receiver; dropped");
    });
}

}  // namespace engine
