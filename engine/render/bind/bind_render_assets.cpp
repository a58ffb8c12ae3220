/*
 * Describes the shader, texture, mesh and material types to scripts, each as one chain of calls.
 * Params and Doc follow the Property, Method or Static they belong to, so a new member goes in as
 * a whole group and not between a member and its text. Member pointers bind accessors as they
 * stand, while lambdas convert a value, pick an overload or forward a call. Colours cross to and
 * from scripts as ColorValue, and the material itself is handed the plain rgba inside.
 */
#include "engine/render/bind/bind_render_assets.h"

#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/bind/color_value.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine::lua {

// Texture is registered ahead of Texture2D and RenderTexture, which name it as their base. This
// function keeps no run-once flag of its own.
void RegisterRenderAssets() {
    // The material's color, SetColor and GetColor below carry ColorValue in their signatures, so
    // this call stays ahead of them.
    NameColorValue();

    // Find is a Static, so scripts call it on the class without holding a shader.
    Class<Shader, Object>("engine.Shader")
        .Doc("How a material draws: its passes, the properties it reads and its keywords.")
        .Static("Find", [](std::string_view name) { return Shader::Find(name); })
        .Params({"name"})
        .Doc("The shader of that name (\"Standard\", \"UI/Default\", ...), or nil.")
        .Property("renderQueue", &Shader::renderQueue)
        .Doc("The draw order of its materials unless they set their own: lower draws first.");

    // Width and height are declared on this base alone; the two texture classes below add no
    // members and differ from it only in type and description.
    Class<Texture, Object>("engine.Texture")
        .Doc("An image on the graphics device.")
        .Property("width", &Texture::width)
        .Doc("In pixels.")
        .Property("height", &Texture::height)
        .Doc("In pixels.");
    Class<Texture2D, Texture>("engine.Texture2D").Doc("A texture made from an image file or from pixels.");
    Class<RenderTexture, Texture>("engine.RenderTexture").Doc("A texture that a camera draws into.");

    // vertexCount narrows the vector's size to int. The bounds lambda returns by value, so a
    // script gets a copy of the box as it was at that moment, not a view into the mesh.
    Class<Mesh, Object>("engine.Mesh")
        .Doc("Triangles with their vertices, in one or more submeshes.")
        .Property("vertexCount", [](Mesh& m) { return static_cast<int>(m.vertices().size()); })
        .Doc("The number of vertices.")
        .Property("subMeshCount", &Mesh::subMeshCount)
        .Doc("The number of submeshes; a renderer draws submesh n with its material n.")
        .Property("bounds", [](Mesh& m) { return m.bounds(); })
        .Doc("The box around the vertices, in the mesh's own space.");

    // SetVector and GetVector go through SetColor and GetColor, so one name has one value
    // whichever pair is used: SetVector of (2, 2, 0, 0) to "_MaskTex_ST" makes GetColor of that
    // name return 2, 2, 0, 0 as its channels. The color property uses the overloads without a
    // name. Names and keywords arrive as string_view, which only borrows the text, so code that
    // keeps one must copy it.
    Class<Material, Object>("engine.Material")
        .Doc(
            "A shader with the values of its properties and its enabled keywords. A renderer's material is "
            "its "
            "own copy, so changing it changes no other object.")
        .Property("shader", &Material::shader)
        .Doc("The shader it draws with (nil draws nothing); its name is shader.name.")
        .Property(
            "color", [](Material& m) { return ColorValue{m.color()}; },
            [](Material& m, ColorValue c) { m.SetColor(c.rgba); })
        .Doc("The \"_Color\" property.")
        .Property("mainTexture", &Material::mainTexture)
        .Doc("The \"_MainTex\" property, or nil.")
        .Property("renderQueue", &Material::renderQueue,
                  [](Material& m, int queue) { m.SetRenderQueue(queue); })
        .Doc("The draw order: lower draws first; the shader's unless assigned.")
        .Method("SetFloat", [](Material& m, std::string_view name, float value) { m.SetFloat(name, value); })
        .Params({"name", "value"})
        .Doc("Sets a float property, such as \"_OutlineWidth\".")
        .Method("GetFloat", [](Material& m, std::string_view name) { return m.GetFloat(name); })
        .Params({"name"})
        .Doc("A float property's value: the one set here, else the shader's default, else 0.")
        .Method("SetColor",
                [](Material& m, std::string_view name, ColorValue c) { m.SetColor(name, c.rgba); })
        .Params({"name", "value"})
        .Doc("Sets a colour property, such as \"_OutlineColor\".")
        .Method("GetColor", [](Material& m, std::string_view name) { return ColorValue{m.GetColor(name)}; })
        .Params({"name"})
        .Doc("A colour property's value: the one set here, else the shader's default, else (0, 0, 0, 0).")
        .Method("SetVector", [](Material& m, std::string_view name, Vector4 v) { m.SetColor(name, v); })
        .Params({"name", "value"})
        .Doc("Sets a vector property, such as \"_MaskTex_ST\" (colours and vectors share their storage).")
        .Method("GetVector", [](Material& m, std::string_view name) { return Vector4(m.GetColor(name)); })
        .Params({"name"})
        .Doc("A vector property's value.")
        .Method("HasProperty", [](Material& m, std::string_view name) { return m.HasProperty(name); })
        .Params({"name"})
        .Doc("Whether a value was set here or the shader reads the property.")
        .Method("EnableKeyword", [](Material& m, std::string_view k) { m.EnableKeyword(k); })
        .Params({"keyword"})
        .Doc("Switches on a shader variant, such as \"OUTLINE_ON\".")
        .Method("DisableKeyword", [](Material& m, std::string_view k) { m.DisableKeyword(k); })
        .Params({"keyword"})
        .Doc("Switches a shader variant off.")
        .Method("IsKeywordEnabled", [](Material& m, std::string_view k) { return m.IsKeywordEnabled(k); })
        .Params({"keyword"})
        .Doc("Whether the keyword is switched on.");
}

}  // namespace engine::lua
