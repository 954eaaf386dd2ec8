/*
 * Checks that, for each entry in tonTabelle, the bytes tonDatei returns for its tone equal those
 * tonWav produces for it. A mismatch reports the entry's name.
 */
#include "alarm_toene.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kellvio::linux {
namespace {

TEST(EingebauteToene, sindGenauDieSyntheseDesKerns) {
    for (const auto& eintrag : tonTabelle) {
        auto eingebaut = tonDatei(eintrag.ton);
        auto erwartet = tonWav(eintrag.ton);
        EXPECT_TRUE(std::equal(eingebaut.begin(), eingebaut.end(), erwartet.begin(), erwartet.end()))
            << eintrag.name;
    }
}

}  // namespace
}  // namespace kellvio::linux
