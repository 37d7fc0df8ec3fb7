// What listed values read as: getters under their own name, arrays, records behind pointers
// (through a base class too), and secrets that read only as set or not.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "platform/core/fields.h"
#include "platform/core/secret.h"

namespace boleia {
namespace {

struct Shape {
    virtual ~Shape() = default;
    virtual void VisitFields(FieldVisitor&) const {}
};
struct Circle : Shape {
    float radius = 2;
    BOLEIA_RECORD(radius)
};
struct Point {
    int x = 3;
    BOLEIA_RECORD(x)
};

struct Sample {
    std::array<int, 3> counts{4, 5, 6};
    Circle circle;
    std::array<Shape*, 2> shapes{&circle, nullptr};
    const Point* here = nullptr;
    Point point;
    std::shared_ptr<Point> shared;
    SecretText code = std::string("abc123");
    SecretText none;
    int Total() const { return counts[0] + counts[1] + counts[2]; }
    static std::string Unit() { return "boleia-rewarded"; }
    BOLEIA_RECORD(counts, shapes, here, shared, code, none, Total(), Unit())
};

TEST(Fields, ListedValuesReadAsTheirKind) {
    Sample sample;
    FieldValue all = Reflect(sample);
    struct Case {
        const char* name;
        const char* printed;
    } cases[] = {
        {"counts", "[4, 5, 6]"},
        {"shapes", "[{radius: 2}, null]"},  // the derived record through the base pointer
        {"here", "null"},
        {"shared", "null"},
        {"code", "{isSet: true}"},
        {"none", "{isSet: false}"},
        {"Total", "15"},  // a getter: named without its parentheses
        {"Unit", "boleia-rewarded"},
    };
    for (const Case& c : cases) {
        const FieldValue* v = all.Find(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->ToString(), c.printed) << c.name;
    }
    sample.here = &sample.point;
    sample.shared = std::make_shared<Point>();
    all = Reflect(sample);
    EXPECT_EQ(all.Find("here")->ToString(), "{x: 3}");
    EXPECT_EQ(all.Find("shared")->ToString(), "{x: 3}");
}

TEST(SecretText, MatchesOnlyTheExactTextAndNeverAnEmptySecret) {
    SecretText code = std::string("Moon7");
    EXPECT_TRUE(code.Matches("Moon7"));
    EXPECT_FALSE(code.Matches("moon7"));
    EXPECT_FALSE(code.Matches(" Moon7"));
    EXPECT_FALSE(SecretText().Matches(""));
}

}  // namespace
}  // namespace boleia
