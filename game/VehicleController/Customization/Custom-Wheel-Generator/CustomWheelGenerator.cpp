/*
 * Assembles a wheel under the component's own transform: SetRimModel supplies the rim copy,
 * GenerateWheel the tyre copy, and the formulas turn the label sizes into scales and a vertex
 * factor. A rim has to be set before GenerateWheel, which checks its parts, swaps the tyre,
 * applies the sizes and only then hides the stock children. Changed sizes take effect only at the
 * next GenerateWheel. The tyre material is remembered across rebuilds, while the rim and brake
 * disc take theirs directly on the existing object.
 */
#include "game/VehicleController/Customization/Custom-Wheel-Generator/CustomWheelGenerator.h"

#include <cmath>

#include "engine/core/Instantiate.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "game/Common/Util/PerRun.h"

namespace XQ::CarCustomization {

namespace {

// Null means no override, and GenerateWheel then loads the resource.
engine::Ref<engine::GameObject>& TireTemplateOverride() {
    static XQ::Common::PerRun<engine::Ref<engine::GameObject>> tireTemplate;
    return tireTemplate.get();
}

engine::Renderer* RendererOf(engine::GameObject* go) {
    return go ? go->GetComponent<engine::MeshRenderer>() : nullptr;
}

std::shared_ptr<engine::Material> InstanceOf(engine::GameObject* go) {
    engine::Renderer* r = RendererOf(go);
    return r && r->sharedMaterial() ? r->material() : nullptr;
}

}  // namespace

// With rim 18, width 200 and profile 40, the rim diameter is 0.4572, the sidewall 1.2 * 120 / 1000
// = 0.144, the radius 0.3726 and the width scale about 0.635.
WheelSizes WheelSizes::Compute(int rimSize, int width, int profile) {
    WheelSizes s;
    const float r = static_cast<float>(rimSize);
    const float w = static_cast<float>(width);
    const float p3 = 3.0f * static_cast<float>(profile);
    s.RimDiameter = r * 2.54f / 100.0f;
    s.TireRadius = s.RimDiameter * 0.5f + ((p3 / 100.0f) * p3) / 10.0f / 100.0f;
    s.WidthScale = w / 1000.0f / 0.315f;
    // Dividing by the rim diameter cancels the y and z scale that UpdateWheel puts on the side
    // mesh, so the tyre's outer size follows TireRadius alone. For the sizes above, 0.3726 * 1.36
    // / 0.4572 is about 1.108. A zero rim size would divide by zero, so it takes 1.
    s.ResizeAmount = s.RimDiameter > 0.0f ? s.TireRadius * 0.68f * 2.0f / s.RimDiameter : 1.0f;
    s.BrakeScale = s.RimDiameter * 1.2f;
    return s;
}

// Goes by index alone, so it fits only this mesh's vertex order. Index 74 is even but lies between
// the two ranges, so it is moved.
bool IsInnerRingVertex(int i) {
    if (i == 1 || i == 72 || i == 73) return true;
    if (i % 2 != 0) return false;
    return (i >= 2 && i <= 70) || (i >= 76 && i <= 142);
}

// The factors multiply what is already there, so a second run on the same vertices would add up:
// 1.1 would become 1.21.
void ResizeTireVertices(std::vector<engine::Vector3>& vertices, float amount, float tireOffset) {
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (IsInnerRingVertex(static_cast<int>(i))) continue;
        engine::Vector3& v = vertices[i];
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 0.00001f) {
            const engine::Vector3 dir{v.x / length, v.y / length, v.z / length};
            v = engine::Vector3{dir.x * (length * tireOffset), dir.y * (length * amount), dir.z * (length * amount)};
        } else {
            v = engine::Vector3{};
        }
    }
}

void CustomWheelGenerator::SetTireTemplate(engine::GameObject* tireTemplate) { TireTemplateOverride() = tireTemplate; }

void CustomWheelGenerator::SetRimModel(engine::GameObject* model) {
    if (!model) return;
    rimModel_ = model;
    if (!Rim) {
        engine::GameObject* copy = engine::Instantiate(model, transform());
        copy->set_name("Rim-Custom");
        copy->transform()->SetLocalPositionAndRotation(engine::Vector3{}, engine::Quaternion::identity());
        copy->SetActive(true);
        Rim = copy;
        return;
    }
    // If either object lacks a mesh filter, the copy keeps its present mesh.
    auto* source = model->GetComponent<engine::MeshFilter>();
    auto* target = Rim->GetComponent<engine::MeshFilter>();
    if (source && target) target->sharedMesh = source->sharedMesh;
}

bool CustomWheelGenerator::GenerateWheel() {
    missing_.clear();
    engine::GameObject* tireTemplate = TireTemplateOverride().get();
    if (!tireTemplate) tireTemplate = engine::Resources::LoadPrefab(TireModelName);
    if (!tireTemplate) {
        missing_ = "the \"Tire\" model";
    } else if (!Rim) {
        missing_ = "a rim model";
    }
    if (!missing_.empty()) return false;

    engine::GameObject* copy = engine::Instantiate(tireTemplate, transform());
    copy->transform()->SetLocalPositionAndRotation(engine::Vector3{}, engine::Quaternion::identity());
    engine::Transform* side = copy->transform()->Find(TireObjectName);
    if (!side && copy->transform()->childCount() > 0) side = copy->transform()->GetChild(0)->Find(TireObjectName);
    engine::MeshFilter* filter = side ? side->gameObject()->GetComponent<engine::MeshFilter>() : nullptr;
    if (!filter || !filter->sharedMesh) {
        engine::Object::DestroyImmediate(copy);
        missing_ = "the tyre's \"Side\" mesh";
        return false;
    }
    // The old tyre goes only once the new one is known to have a mesh, so a failed build keeps it.
    if (tireObj_) engine::Object::Destroy(tireObj_.get());
    copy->set_name(TireModelName);
    copy->SetActive(true);
    tireObj_ = copy;
    Tire = filter;
    // A fresh copy each build, so the deformation never touches the shared model or adds up.
    filter->sharedMesh = std::make_shared<engine::Mesh>(*filter->sharedMesh);
    // The new copy comes with the template's material, so the remembered one is put on again.
    if (tireMaterial_) {
        if (engine::Renderer* r = RendererOf(filter->gameObject())) r->set_sharedMaterial(tireMaterial_);
    }
    UpdateWheel();
    ShowStockParts(false);
    return true;
}

void CustomWheelGenerator::UpdateWheel() {
    const WheelSizes s = WheelSizes::Compute(RimSize, Width, Profile);
    RimDiameter = s.RimDiameter;
    TireRadius = s.TireRadius;
    const engine::Vector3 scale{s.WidthScale, s.RimDiameter, s.RimDiameter};
    if (Rim) Rim->transform()->set_localScale(scale);
    engine::Transform* side = Tire->transform();
    side->set_localScale(scale);
    // The side inherits its parent's scale, which would otherwise multiply with the one just set.
    if (side->parent()) side->parent()->set_localScale(engine::Vector3{1.0f, 1.0f, 1.0f});
    auto& mesh = *Tire->sharedMesh;
    ResizeTireVertices(mesh.vertices, s.ResizeAmount, TireOffset);
    mesh.MarkChanged();
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    if (BrakeDisk) {
        const float b = (Rim ? Rim->transform()->localScale().y : s.RimDiameter) * 1.2f;
        BrakeDisk->transform()->set_localScale(engine::Vector3{b, b, b});
    }
}

// Needs tireObj_ to point to the new copy already, or that copy would be switched off with the
// stock parts.
void CustomWheelGenerator::ShowStockParts(bool show) {
    for (engine::Transform* child : transform()->children()) {
        engine::GameObject* go = child->gameObject();
        if (go == Rim.get() || go == tireObj_.get() || go == BrakeDisk.get()) continue;
        go->SetActive(show);
    }
}

// May be called before the first build: the material is kept and GenerateWheel applies it.
void CustomWheelGenerator::SetTireMaterial(std::shared_ptr<engine::Material> material) {
    tireMaterial_ = material;
    if (Tire) {
        if (engine::Renderer* r = RendererOf(Tire->gameObject())) r->set_sharedMaterial(std::move(material));
    }
}

void CustomWheelGenerator::SetBrakeDiskMaterial(std::shared_ptr<engine::Material> material) {
    if (engine::Renderer* r = RendererOf(BrakeDisk.get())) r->set_sharedMaterial(std::move(material));
}

void CustomWheelGenerator::SetRimMaterial(std::shared_ptr<engine::Material> material) {
    if (engine::Renderer* r = RendererOf(Rim.get())) r->set_sharedMaterial(std::move(material));
}

std::shared_ptr<engine::Material> CustomWheelGenerator::TireMaterialInstance() const {
    return Tire ? InstanceOf(Tire->gameObject()) : nullptr;
}
std::shared_ptr<engine::Material> CustomWheelGenerator::BrakeDiskMaterialInstance() const {
    return InstanceOf(BrakeDisk.get());
}
std::shared_ptr<engine::Material> CustomWheelGenerator::RimMaterialInstance() const { return InstanceOf(Rim.get()); }

}  // namespace XQ::CarCustomization
