// The value types as a generated reference describes them. Their script side is the hand-written code
// of values.cpp; the value type test fails when a member scripts can reach is missing here, or when one
// described here does not exist.
#include "engine/core/math.h"
#include "engine/lua/values.h"
#include "engine/reflect/registry.h"

namespace engine::lua {

namespace {

using reflect::Self;
using reflect::ValueTypeBuilder;

// What the four vector-like types share: component fields, the arithmetic operators, Set.
ValueTypeBuilder& VectorOps(ValueTypeBuilder& b) {
    // The number forms of "*" are listed for both sides because Arith takes 2 * v as well as v *
    // 2. SurfaceOf reports no operators, so compare this list with Arith and kMeta in values.cpp
    // by hand when either changes.
    return b.Operator<Self(Self, Self)>("+")
        .Operator<Self(Self, Self)>("-")
        .Operator<Self(Self, Self)>("*")
        .Doc("Component by component.")
        .Operator<Self(Self, float)>("*")
        .Doc("Every component times the number.")
        .Operator<Self(float, Self)>("*")
        .Operator<Self(Self, Self)>("/")
        .Doc("Component by component.")
        .Operator<Self(Self, float)>("/")
        .Doc("Every component divided by the number.")
        .Operator<Self(Self)>("unary -")
        .Operator<bool(Self, Self)>("==")
        .Operator<std::string(Self)>("tostring");
}

// magnitude, sqrMagnitude, normalized and the in-place Normalize of the three vectors.
ValueTypeBuilder& Lengths(ValueTypeBuilder& b) {
    // None of these properties passes true for writable, which matches the null setters in
    // kVectorProps. For (3, 4) they read 5, 25 and (0.6, 0.8). Colours do not get this helper:
    // their row in kValueTables has no properties and no Normalize.
    return b.Property<float>("magnitude")
        .Doc("The length.")
        .Property<float>("sqrMagnitude")
        .Doc("The length squared, cheaper than magnitude.")
        .Property<Self>("normalized")
        .Doc("A copy of length 1 (zero when the length is too small to divide by).")
        .Method<void()>("Normalize")
        .Doc("Makes this vector length 1, in place.");
}

// Dot, Distance, Lerp, Scale and Normalize on the type's table.
ValueTypeBuilder& VectorStatics(ValueTypeBuilder& b) {
    // These five are the statics that kV2Statics, kV3Statics and kV4Statics have in common.
    // Normalize exists twice on a vector: the static here returns a new value and leaves v alone,
    // while the method from Lengths changes its own value.
    return b.Static<float(Self, Self)>("Dot")
        .Params({"a", "b"})
        .Static<float(Self, Self)>("Distance")
        .Params({"a", "b"})
        .Static<Self(Self, Self, float)>("Lerp")
        .Params({"a", "b", "t"})
        .Doc("From a to b by t, which is clamped to 0..1.")
        .Static<Self(Self, Self)>("Scale")
        .Params({"a", "b"})
        .Doc("The component by component product.")
        .Static<Self(Self)>("Normalize")
        .Params({"v"})
        .Doc("A copy of v of length 1.");
}

// Unclamped interpolation and bounded steps, for the two- and three-component vectors.
ValueTypeBuilder& Steps(ValueTypeBuilder& b) {
    // kV4Statics has none of these three, so Vectors must not call this for Vector4. MoveTowards
    // from (0, 0) to (3, 4) by 2 gives (1.2, 1.6). The builder is returned so that a caller can
    // chain further statics onto it.
    return b.Static<Self(Self, Self, float)>("LerpUnclamped")
        .Params({"a", "b", "t"})
        .Doc("From a to b by t, which may leave 0..1.")
        .Static<Self(Self, Self, float)>("MoveTowards")
        .Params({"current", "target", "maxDistanceDelta"})
        .Doc("From current towards target by at most maxDistanceDelta, never past it.")
        .Static<Self(Self, float)>("ClampMagnitude")
        .Params({"vector", "maxLength"})
        .Doc("A copy of vector shortened to maxLength when it is longer.");
}

// Each type is opened with its own constructor, fields and Set, since those depend on the
// component count, and the shared helpers add the rest. A Params or Doc call follows the member it
// belongs to, so a new member goes before or after such a group, not inside it.
void Vectors(reflect::Registry& r) {
    auto v2 = r.ValueType("engine.Vector2");
    v2.Doc("A two-component float vector; copied when passed.")
        .Constructor<Self(float, float)>()
        .Params({"x", "y"})
        .Optional({"0", "0"})
        .Field<float>("x")
        .Field<float>("y")
        .Method<void(float, float)>("Set")
        .Params({"x", "y"});
    Lengths(v2);
    VectorStatics(v2);
    Steps(v2)
        .Static<Self(Self, Self)>("Min")
        .Params({"a", "b"})
        .Static<Self(Self, Self)>("Max")
        .Params({"a", "b"});
    // Names alone are given here; the numbers live in kV2. A name added to one list has to be
    // added to the other.
    for (const char* c : {"zero", "one", "up", "down", "left", "right"}) v2.Constant(c);
    VectorOps(v2);

    // The defaults mirror NewVector, which fills a missing number with 0: Vector3(1) is (1, 0, 0).
    // Set has no Optional because VSet raises an error when a component is missing.
    auto v3 = r.ValueType("engine.Vector3");
    v3.Doc("A three-component float vector; copied when passed.")
        .Constructor<Self(float, float, float)>()
        .Params({"x", "y", "z"})
        .Optional({"0", "0", "0"})
        .Field<float>("x")
        .Field<float>("y")
        .Field<float>("z")
        .Method<void(float, float, float)>("Set")
        .Params({"x", "y", "z"});
    Lengths(v3);
    VectorStatics(v3);
    // Project, Reflect, Cross and Angle are written for three components and stand in kV3Statics
    // alone. Min and Max work component by component: Min of (1, 5, 2) and (3, 4, 2) is (1, 4, 2).
    Steps(v3)
        .Static<Self(Self, Self)>("Project")
        .Params({"vector", "onNormal"})
        .Doc("The part of vector along onNormal (zero when onNormal is zero).")
        .Static<Self(Self, Self)>("Reflect")
        .Params({"inDirection", "inNormal"})
        .Doc("inDirection mirrored by the plane whose unit normal is inNormal.")
        .Static<Self(Self, Self)>("Cross")
        .Params({"a", "b"})
        .Static<float(Self, Self)>("Angle")
        .Params({"from", "to"})
        .Doc("The angle between the two directions, in degrees.")
        .Static<Self(Self, Self)>("Min")
        .Params({"a", "b"})
        .Static<Self(Self, Self)>("Max")
        .Params({"a", "b"});
    for (const char* c : {"zero", "one", "up", "down", "left", "right", "forward", "back"}) v3.Constant(c);
    VectorOps(v3);

    // No Steps, Min or Max here, and just two constants, because kV4Statics and kV4 hold no more.
    auto v4 = r.ValueType("engine.Vector4");
    v4.Doc("A four-component float vector; copied when passed.")
        .Constructor<Self(float, float, float, float)>()
        .Params({"x", "y", "z", "w"})
        .Optional({"0", "0", "0", "0"})
        .Field<float>("x")
        .Field<float>("y")
        .Field<float>("z")
        .Field<float>("w")
        .Method<void(float, float, float, float)>("Set")
        .Params({"x", "y", "z", "w"});
    Lengths(v4);
    VectorStatics(v4);
    for (const char* c : {"zero", "one"}) v4.Constant(c);
    VectorOps(v4);

    // Alpha defaults to 1 and the other channels to 0, as in NewColor, so Color(1, 0, 0) is opaque
    // red. Lerp and LerpUnclamped are spelled out because the helpers that hold them would also
    // add Dot, MoveTowards and others that kColorStatics lacks.
    auto color = r.ValueType("engine.Color");
    color.Doc("A linear RGBA colour with float channels; copied when passed.")
        .Constructor<Self(float, float, float, float)>()
        .Params({"r", "g", "b", "a"})
        .Optional({"0", "0", "0", "1"})
        .Field<float>("r")
        .Field<float>("g")
        .Field<float>("b")
        .Field<float>("a")
        .Method<void(float, float, float, float)>("Set")
        .Params({"r", "g", "b", "a"})
        .Static<Self(Self, Self, float)>("Lerp")
        .Params({"a", "b", "t"})
        .Doc("From a to b by t, which is clamped to 0..1.")
        .Static<Self(Self, Self, float)>("LerpUnclamped")
        .Params({"a", "b", "t"})
        .Doc("From a to b by t, which may leave 0..1.");
    for (const char* c :
         {"white", "black", "red", "green", "blue", "yellow", "cyan", "magenta", "gray", "grey", "clear"})
        color.Constant(c);
    // IsVectorLike counts colours in, so the shared operators apply, and alpha takes part like the
    // other channels: Color(1, 0, 0, 1) * 0.5 is (0.5, 0, 0, 0.5).
    VectorOps(color);
}

// VectorOps is not used for this type: Arith sends a quaternion on the left down its own branch,
// where "*" with a quaternion or a Vector3 on the right is the one operation allowed.
void Rotations(reflect::Registry& r) {
    // There are two constructors instead of one with optional numbers because NewQuaternion takes
    // either no argument or all four. The two Euler entries are one script function, QEuler, which
    // looks at whether its first argument is a Vector3.
    auto q = r.ValueType("engine.Quaternion");
    q.Doc("A rotation; copied when passed.")
        .Constructor<Self()>()
        .Doc("The identity rotation.")
        .Constructor<Self(float, float, float, float)>()
        .Params({"x", "y", "z", "w"})
        .Field<float>("x")
        .Field<float>("y")
        .Field<float>("z")
        .Field<float>("w")
        .Property<Vector3>("eulerAngles", true)
        .Doc("The rotation as angles about z, x and y, in degrees.")
        .Property<Self>("normalized")
        .Method<void(float, float, float, float)>("Set")
        .Params({"x", "y", "z", "w"})
        .Static<Self(Vector3)>("Euler")
        .Params({"angles"})
        .Doc("The rotation by angles in degrees, about z, then x, then y.")
        .Static<Self(float, float, float)>("Euler")
        .Params({"x", "y", "z"})
        .Static<Self(float, Vector3)>("AngleAxis")
        .Params({"angle", "axis"})
        .Doc("The rotation by angle degrees about axis.")
        .Static<Self(Self)>("Inverse")
        .Params({"rotation"})
        .Static<float(Self, Self)>("Dot")
        .Params({"a", "b"})
        .Static<float(Self, Self)>("Angle")
        .Params({"a", "b"})
        .Doc("The angle between two rotations, in degrees.")
        .Static<Self(Self, Self, float)>("Slerp")
        .Params({"a", "b", "t"})
        .Doc("Spherically from a to b by t, which is clamped to 0..1.")
        .Static<Self(Vector3, Vector3)>("LookRotation")
        .Params({"forward", "upwards"})
        .Optional({"Vector3(0, 1, 0)"})
        .Doc("The rotation that looks along forward with its up towards upwards.")
        .Static<Self(Self, Self, float)>("Lerp")
        .Params({"a", "b", "t"})
        .Doc("From a to b by t (clamped to 0..1), faster than Slerp and close to it for near rotations.")
        .Static<Self(Vector3, Vector3)>("FromToRotation")
        .Params({"fromDirection", "toDirection"})
        .Doc("The rotation that turns fromDirection into toDirection.")
        .Static<Self(Self, Self, float)>("RotateTowards")
        .Params({"from", "to", "maxDegreesDelta"})
        .Doc("From from towards to by at most maxDegreesDelta degrees, never past it.")
        .Constant("identity")
        .Operator<Self(Self, Self)>("*")
        .Doc("Applies the right rotation, then the left one.")
        .Operator<Vector3(Self, Vector3)>("*")
        .Doc("The vector rotated.")
        .Operator<bool(Self, Self)>("==")
        .Operator<std::string(Self)>("tostring");
}

// A ray of 3-vectors (Ray) or 2-vectors (Ray2D).
template <class V>
void RayType(reflect::Registry& r, const char* path, const char* doc) {
    // The calls after Constructor need the template keyword because the type of the chained object
    // depends on V from there on; without it the compiler reads the < as less-than.
    r.ValueType(path)
        .Doc(doc)
        .Constructor<Self(V, V)>()
        .Params({"origin", "direction"})
        .Doc("The direction is normalised.")
        .template Property<V>("origin", true)
        .template Property<V>("direction", true)
        .template Method<V(float)>("GetPoint")
        .Params({"distance"})
        .Doc("The point at distance along the ray.")
        .template Operator<bool(Self, Self)>("==")
        .template Operator<std::string(Self)>("tostring");
}

// The part of each path after "engine." has to be the kind's name in kKinds, since MakeKind stores
// the class table under that name.
void Shapes(reflect::Registry& r) {
    RayType<Vector3>(r, "engine.Ray",
                     "A half-line: where a pick or a physics query starts and which way it goes; copied when "
                     "passed.");
    RayType<Vector2>(r, "engine.Ray2D", "A half-line in the plane; copied when passed.");

    // The centre and extents are what is stored; size is a doubled view of extents, and writing
    // either changes the same three floats. min and max are read-only, so SetMinMax is the way to
    // set the corners directly. Both Encapsulate entries lead to BoundsEncapsulate, which tells a
    // box from a point at run time.
    r.ValueType("engine.Bounds")
        .Doc("An axis-aligned box given by its centre and extents; copied when passed.")
        .Constructor<Self(Vector3, Vector3)>()
        .Params({"center", "size"})
        .Property<Vector3>("center", true)
        .Property<Vector3>("extents", true)
        .Doc("Half the size.")
        .Property<Vector3>("size", true)
        .Property<Vector3>("min")
        .Property<Vector3>("max")
        .Method<bool(Vector3)>("Contains")
        .Params({"point"})
        .Method<void(Vector3)>("Encapsulate")
        .Params({"point"})
        .Doc("Grows the box, in place, to hold the point.")
        .Method<void(Self)>("Encapsulate")
        .Params({"bounds"})
        .Doc("Grows the box, in place, to hold the other box.")
        .Method<void(Vector3, Vector3)>("SetMinMax")
        .Params({"min", "max"})
        .Operator<bool(Self, Self)>("==")
        .Operator<std::string(Self)>("tostring");

    // x, y, width and height are the stored floats; the other properties alias them or are
    // computed from them. Rect(10, 20, 30, 40) has xMax 40, yMax 60 and center (25, 40). xMin and
    // yMin read the same floats as x and y but cannot be assigned.
    r.ValueType("engine.Rect")
        .Doc(
            "A rectangle from its corner with the smallest coordinates (x, y) and its size; copied when "
            "passed. Screen rectangles are in pixels with y up from the bottom edge.")
        .Constructor<Self(float, float, float, float)>()
        .Params({"x", "y", "width", "height"})
        .Optional({"0", "0", "0", "0"})
        .Property<float>("x", true)
        .Property<float>("y", true)
        .Property<float>("width", true)
        .Property<float>("height", true)
        .Property<float>("xMin")
        .Property<float>("yMin")
        .Property<float>("xMax")
        .Doc("x + width.")
        .Property<float>("yMax")
        .Doc("y + height.")
        .Property<Vector2>("position", true)
        .Doc("(x, y).")
        .Property<Vector2>("size", true)
        .Doc("(width, height).")
        .Property<Vector2>("center", true)
        .Doc("Assigning it moves the rectangle and keeps its size.")
        .Method<bool(Vector2)>("Contains")
        .Params({"point"})
        .Doc("Whether point is inside: the minimum edges count, the maximum ones do not.")
        .Method<bool(Self)>("Overlaps")
        .Params({"other"})
        .Static<Self(float, float, float, float)>("MinMaxRect")
        .Params({"xmin", "ymin", "xmax", "ymax"})
        .Doc("The rectangle between two corners.")
        .Constant("zero")
        .Operator<bool(Self, Self)>("==")
        .Operator<std::string(Self)>("tostring");
}

}  // namespace

void DescribeValueTypes(reflect::Registry& r) {
    // One type stands for the whole set: Vectors registers it, so a second call on the same
    // registry returns here and describes nothing twice. If that name changes in Vectors, it has
    // to change here too.
    if (r.FindValueType("engine.Vector3")) return;
    Vectors(r);
    Rotations(r);
    Shapes(r);
}

}  // namespace engine::lua
