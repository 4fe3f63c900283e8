// How a host reaches the add-in's shared library: one C entry that makes the module object of
// the library (its load, class factory and registration, QZAddinFactoryWord.h). The host owns
// the object and deletes it before it unloads the library.
#pragma once

#include "hosts/ComRuntime.h"

namespace qz::addin {

inline constexpr const char* kComModuleEntry = "QZCreateComModule";
using TComModuleEntry = qz::hosts::IComModule* (*)();

}  // namespace qz::addin
