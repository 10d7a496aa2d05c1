/*
 * Pins the values a fresh settings object starts with and checks that two calls of
 * PxGlobalSettings give the same object, so a change made through one is seen through the other.
 */
#include <gtest/gtest.h>

#include "platform/pximage/global_settings.h"
#include "platform/pximage/resample_filter.h"

namespace {

TEST(GlobalSettings, DefaultsOfAFreshSettingsObject) {
  const TPxGlobalSettings s;
  EXPECT_EQ(s.DefaultDPIX, 300);
  EXPECT_EQ(s.DefaultDPIY, 300);
  EXPECT_FALSE(s.EnableCMS);
  EXPECT_TRUE(s.UseCMYKProfile);
  // The three weights add up to 100.
  EXPECT_EQ(s.RedToGrayCoef, 21);
  EXPECT_EQ(s.GreenToGrayCoef, 71);
  EXPECT_EQ(s.BlueToGrayCoef, 8);
  EXPECT_EQ(s.DefaultResampleFilter, rfTriangle);
  EXPECT_EQ(s.FileFormats, nullptr);
  EXPECT_EQ(s.ConvertColorFunction, nullptr);
}

TEST(GlobalSettings, OneObjectForTheProcess) {
  EXPECT_EQ(&PxGlobalSettings(), &PxGlobalSettings());
}

}  // namespace
