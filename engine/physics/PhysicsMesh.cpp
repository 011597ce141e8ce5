/*
 * Turns OBJ text into vertex and index lists for mesh colliders, converting handedness on the way.
 * LoadFromContent fetches the text, has ParseObj read it line by line and names the result. A
 * parse failure surfaces as one logged error and a null mesh, so callers of the loader do not see
 * a half-read one.
 */
#include "engine/physics/PhysicsMesh.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Takes the next token off the front of line; an empty result means the line is used up. Carriage
// returns count as blanks, so files with Windows line ends parse alike.
std::string_view NextToken(std::string_view& line) {
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view token = line.substr(start, end - start);
    line.remove_prefix(end);
    return token;
}

// The whole token must be a number: "1.5x" fails, and so does an empty token, which is how a
// missing coordinate is noticed.
bool ReadFloat(std::string_view token, float& out) {
    auto r = std::from_chars(token.data(), token.data() + token.size(), out);
    return r.ec == std::errc() && r.ptr == token.data() + token.size();
}

}  // namespace

// Discards earlier contents first. On failure the lists keep what was read up to the bad line.
// Lines other than v and f are skipped.
bool PhysicsMesh::ParseObj(std::string_view text, std::string& error) {
    vertices.clear();
    triangles.clear();
    int lineNo = 0;
    std::vector<int> face;
    while (!text.empty()) {
        ++lineNo;
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        std::string_view key = NextToken(line);
        if (key == "v") {
            Vector3 v;
            if (!ReadFloat(NextToken(line), v.x) || !ReadFloat(NextToken(line), v.y) ||
                !ReadFloat(NextToken(line), v.z)) {
                error = "line " + std::to_string(lineNo) + ": a vertex needs three numbers";
                return false;
            }
            // Files are right-handed, as the render meshes read them: mirror x.
            v.x = -v.x;
            vertices.push_back(v);
        } else if (key == "f") {
            // Corners are gathered first, then fanned from the first one: 0, 1, 2, 3 gives
            // triangles 0, 2, 1 and 0, 3, 2. A face with under three corners adds nothing.
            face.clear();
            for (std::string_view t = NextToken(line); !t.empty(); t = NextToken(line)) {
                int index = 0;
                // Parsing stops at the first slash, so "7/2/5" yields 7.
                auto r = std::from_chars(t.data(), t.data() + t.size(), index);
                if (r.ec != std::errc()) {
                    error = "line " + std::to_string(lineNo) + ": bad face index";
                    return false;
                }
                // Negative indices count back from the last vertex read.
                index = index < 0 ? static_cast<int>(vertices.size()) + index : index - 1;
                // With 8 vertices read, 1 becomes 0 and -1 becomes 7. OBJ counts from one, so 0
                // turns into -1 and is refused here, as is a vertex defined further down.
                if (index < 0 || index >= static_cast<int>(vertices.size())) {
                    error = "line " + std::to_string(lineNo) + ": face index out of range";
                    return false;
                }
                face.push_back(index);
            }
            // The mirror flips the winding: reverse it back.
            for (size_t i = 2; i < face.size(); ++i) triangles.insert(triangles.end(), {face[0], face[i], face[i - 1]});
        }
    }
    return true;
}

std::shared_ptr<PhysicsMesh> PhysicsMesh::LoadFromContent(const std::string& path) {
    auto text = Resources::ReadText(path + ".obj");
    if (!text) {
        Log::Error("[PhysicsMesh] no mesh \"" + path + "\" (" + path + ".obj)");
        return nullptr;
    }
    auto mesh = std::make_shared<PhysicsMesh>();
    std::string error;
    if (!mesh->ParseObj(*text, error)) {
        Log::Error("[PhysicsMesh] " + path + ".obj: " + error);
        return nullptr;
    }
    // For "props/crate" the path is kept whole and the name is "crate".
    mesh->path = path;
    auto slash = path.find_last_of('/');
    mesh->name = slash == std::string::npos ? path : path.substr(slash + 1);
    return mesh;
}

}  // namespace engine
