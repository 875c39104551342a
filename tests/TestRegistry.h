#pragma once

// Every test file includes this one: the suite's waits for a condition come with it.
#include "TestWait.h"

#include <QObject>

#include <functional>
#include <memory>

// Each test file registers its class here; the area's shared main runs the class named on its command line.
namespace TestRegistry {
using Factory = std::function<std::unique_ptr<QObject>()>;
bool add(const char* name, Factory factory);
} // namespace TestRegistry

#define PAVONET_TEST_CLASS(Class)                                                                                      \
    namespace {                                                                                                        \
    const bool registered##Class = TestRegistry::add(#Class, [] { return std::make_unique<Class>(); });                \
    }
