// Apart from the other cloud tests: the policy speaks the turn engine's types.
#include <gtest/gtest.h>

#include "features/ai/cloud/models/cloud_runtime_policy.h"

namespace kestrova::ai {
namespace {

TEST(CloudRuntimePolicy, ResolvesTheModelsCapacity) {
    for (const auto profile :
         {AiExecutionProfile::direct, AiExecutionProfile::grounded, AiExecutionProfile::deep}) {
        EXPECT_EQ(CloudRuntimePolicy{cloudChatModelOrDefault("velkar-cloud")}.budgetFor(profile),
                  AiBudgetResolver::resolve({65536, 8192, 16000}, profile));
    }
}

}  // namespace
}  // namespace kestrova::ai
