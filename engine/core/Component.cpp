/*
 * Connects a component to its game object, the Runtime and the coroutine scheduler. Name and
 * transform come from the object, while enabling, step lists and destruction are handed to the
 * Runtime. Delayed calls are ordinary coroutines owned by the component, kept apart from named
 * routines by a prefix on their name.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    // The function returns a reference, so the empty name needs storage that outlives the call.
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::set_name(std::string name) {
    if (gameObject_) gameObject_->set_name(std::move(name));
}

const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::set_enabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The new flag is stored even when nothing runs now: before Awake or under an inactive object
    // there is no live state to switch yet.
    if (!isBehaviour() || !awoken_ || !gameObject_ || !gameObject_->activeInHierarchy()) return;
    auto& rt = Runtime::Get();
    if (value) rt.EnableComponent(this);
    else rt.DisableComponent(this);
}

bool Component::isActiveAndEnabled() const { return live_; }

// The base step hooks take the component off their list the first time they run, so only
// components that really have a step cost anything per frame.
void Component::FixedUpdate() {
    // Bits 1, 2 and 4 stand for step lists 0, 1 and 2, so a mask of 7 becomes 6 here. An override
    // that calls this base version takes itself off the list too.
    stepMask_ &= ~1;
    Runtime::Get().UnregisterStep(this, 0);
}
void Component::Update() {
    stepMask_ &= ~2;
    Runtime::Get().UnregisterStep(this, 1);
}
void Component::LateUpdate() {
    stepMask_ &= ~4;
    Runtime::Get().UnregisterStep(this, 2);
}

void Component::DestroyNow() { Runtime::Get().DestroyComponent(this); }

CoroutineHandle Component::StartCoroutine(Coroutine routine) { return StartCoroutine({}, std::move(routine)); }

CoroutineHandle Component::StartCoroutine(std::string name, Coroutine routine) {
    // The routine is still suspended at its beginning, so returning here destroys it without
    // running any of its body.
    if (!live_) {
        // As on the platform: an inactive component cannot start a routine.
        Log::Warning("[" + std::string(typeName()) + "] coroutine \"" + name + "\" not started: \"" +
                     this->name() + "\" is inactive");
        return {};
    }
    return Coroutines::Start(std::move(routine), this, std::move(name));
}

void Component::StopCoroutine(const CoroutineHandle& handle) { Coroutines::Stop(handle); }
void Component::StopCoroutine(std::string_view name) { Coroutines::StopNamed(this, name); }
void Component::StopAllCoroutines() { Coroutines::StopAll(this); }

namespace {
// With this prefix, StopCoroutine("Blink") leaves an Invoke named "Blink" alone; StopAllCoroutines
// still stops it.
const std::string kInvokePrefix = "\x01invoke:";

// Parameters are taken by value so that they live in the coroutine frame across waits. A delay of
// 2 and a rate of 0.5 call at about 2, 2.5 and 3 seconds; a rate of 0 calls once.
Coroutine InvokeRoutine(float delay, float rate, std::function<void()> call) {
    co_await WaitForSeconds{delay};
    call();
    while (rate > 0.0f) {
        co_await WaitForSeconds{rate};
        call();
    }
}
}  // namespace

void Component::Invoke(std::string name, float delay, std::function<void()> call, InvokeKind kind) {
    InvokeRepeating(std::move(name), delay, 0.0f, std::move(call), kind);
}

void Component::InvokeRepeating(std::string name, float delay, float rate, std::function<void()> call,
                                InvokeKind kind) {
    if (!call) return;
    bool kept = kind == InvokeKind::KeptWhileInactive;
    if (!live_ && !kept) return;
    // Start runs only as far as the delay's wait, so the call cannot happen before the flag below
    // is set.
    auto handle = Coroutines::Start(InvokeRoutine(delay, rate, std::move(call)), this, kInvokePrefix + name);
    if (auto st = handle.lock(); st && kept) st->keptWhileInactive = true;
}

void Component::CancelInvoke(std::string_view name) {
    Coroutines::StopNamed(this, kInvokePrefix + std::string(name));
}

// The star matches whatever follows the prefix; this text must stay equal to kInvokePrefix plus
// the star.
void Component::CancelInvoke() { Coroutines::StopNamed(this, "\x01invoke:*"); }

bool Component::IsInvoking(std::string_view name) const {
    return Coroutines::Running(this, kInvokePrefix + std::string(name));
}

}  // namespace engine
