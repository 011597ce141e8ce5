#pragma once
// Static helpers over the realtime database for the public chat: an existence check, an
// integer read, a write and a read of a JSON node into a record, one-shot or listening.
// Locations are paths below the root ("Chat-Settings/Messages-Before-Ads"). Every callback may
// be empty. Reads answer on the main thread (posted, or inside a listener's notice, which
// arrives there); SetValue answers on the thread that completed the write, so its callers do
// only thread-safe work there.
//
//   XQ::Firebase::DatabaseHelper::GetInt("Chat-Settings/Messages-Before-Ads",
//       [](int n) { ... }, [] { ... });
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/backend/DataSnapshot.h"
#include "engine/backend/DatabaseEvent.h"
#include "engine/backend/Task.h"
#include "engine/core/MainThread.h"
#include "engine/core/Reflection.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/Util/DebugLogger.h"

namespace XQ::Firebase {

class DatabaseHelper {
public:
    static Common::DebugLogger DebugLogger;

    // The record read from a node; null when the node holds no data.
    template <class T>
    using ObjectCallback = engine::Event<const std::shared_ptr<T>&>;

    // The database the helper talks to. One-shot completions may arrive on any thread;
    // listener notices arrive on the main thread and live for the run.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void GetValue(const std::string& location,
                              engine::backend::TaskCallback<engine::backend::DataSnapshot> done) = 0;
        virtual void SetValue(const std::string& location, nlohmann::json value,
                              engine::backend::TaskCallback<engine::backend::Done> done) = 0;
        virtual void ListenValue(const std::string& location, engine::backend::DatabaseListener listener) = 0;
    };
    // Null goes back to the game's backend database (also done by the engine reset).
    static void SetClient(std::shared_ptr<Client> client);
    // Whether the phone is online; null goes back to the internet checker's answer.
    static void SetConnectivity(std::function<bool()> isConnected);

    static void CheckIfReferenceExists(const std::string& location, BooleanCallback onSuccess,
                                       VoidCallback onFailed, bool subscribeToValueChanges);
    // A fractional value goes to the nearest integer (halves to even); a value that is no
    // number, or lies outside the 32-bit range, answers onFailed.
    static void GetInt(const std::string& location, IntegerCallback onSuccess, VoidCallback onFailed);
    // Writes an integer, text, bool or null (null removes the node and all under it).
    static void SetValue(const std::string& location, nlohmann::json value, VoidCallback onSuccess,
                         VoidCallback onFailed);
    // The node's JSON read into a new T; JSON that does not fit T answers onFailed.
    template <class T>
    static void GetDataFromLocation(const std::string& location, ObjectCallback<T> onDataLoaded,
                                    VoidCallback onFailed, bool subscribeToValueChanges);

    // The integer a stored value converts to, or false (exposed for tests of the rules).
    static bool ToInt32(const nlohmann::json& value, int& out);

    static void ResetStatics();

private:
    using JsonSink = std::function<bool(const nlohmann::json* json)>;  // false: did not fit
    static void GetData(const std::string& location, std::function<void()> onNoData, JsonSink onData,
                        VoidCallback onFailed, bool subscribeToValueChanges);
    static void Post(VoidCallback callback);
    static bool Connected();
};

template <class T>
void DatabaseHelper::GetDataFromLocation(const std::string& location, ObjectCallback<T> onDataLoaded,
                                         VoidCallback onFailed, bool subscribeToValueChanges) {
    auto onNoData = [onDataLoaded] { onDataLoaded.Invoke(nullptr); };
    auto onData = [onDataLoaded, location](const nlohmann::json* json) {
        auto value = std::make_shared<T>();
        try {
            if (!engine::ParseJson(json->dump(), *value, location)) return false;
        } catch (const std::exception& e) {
            DebugLogger.LogError(":GetDataFromLocation : Data at " + location + " could not be read: " + e.what());
            return false;
        }
        onDataLoaded.Invoke(value);
        return true;
    };
    GetData(location, onNoData, onData, std::move(onFailed), subscribeToValueChanges);
}

}  // namespace XQ::Firebase
