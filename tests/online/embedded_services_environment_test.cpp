// The online tests share the process's embedded services; they are stopped when the tests
// end, before the program's static objects go (the relay's clock among them), as the game
// stops them when it quits.
#include <gtest/gtest.h>

#include "platform/services/services.h"

namespace boleia {
namespace {

class StopEmbeddedServicesAtEnd : public ::testing::Environment {
public:
    void TearDown() override { services::StopEmbeddedServices(); }
};

[[maybe_unused]] ::testing::Environment* const kStopServices =
    ::testing::AddGlobalTestEnvironment(new StopEmbeddedServicesAtEnd);

}  // namespace
}  // namespace boleia
