#pragma once

/// Values for `gnu::init_priority`: lower ones are built earlier and destroyed later.
///
/// Ordinary statics still call their libraries and unload them while they are destroyed, so the loader's
/// state has to outlive them all. Among themselves: sections release their libraries to the container, and a
/// library calls the emulated runtime until the container has put its imports back.
inline constexpr int kEmulatedRuntimePriority = 200;
inline constexpr int kLoaderContainerPriority = 201;
inline constexpr int kSectionLoaderPriority = 202;
