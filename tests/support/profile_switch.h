// Switches the colour-managed CMYK conversions on or off for one test and restores them.
#pragma once

#include "image/colorrow.h"

namespace velkaro::testing {

class ProfileSwitch {
  public:
    explicit ProfileSwitch(bool on) : saved_(CmykProfileConversion.exchange(on)) {}
    ~ProfileSwitch() { CmykProfileConversion = saved_; }
    ProfileSwitch(const ProfileSwitch&) = delete;
    ProfileSwitch& operator=(const ProfileSwitch&) = delete;

  private:
    bool saved_;
};

}  // namespace velkaro::testing
