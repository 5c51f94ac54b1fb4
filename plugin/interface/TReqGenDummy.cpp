/*
 * Builds the plug-in's own entry. It keeps the base class's operations, so GetRequest returns
 * RC_NO_INPUT and ReadConfig reads nothing.
 */
#include "plugin/interface/TReqGenDummy.h"

namespace quendel {

namespace {

GeneratorDescriptor DummyDescriptor(std::uint32_t majorVersion, std::uint32_t minorVersion)
{
    GeneratorDescriptor d;
    d.identifier = GENERATOR_ID_DUMMY;
    d.majorVersion = majorVersion;
    d.minorVersion = minorVersion;
    d.kind = GENERATOR_KIND_PLUGIN;
    d.names = {"Vytvořit žádost pro aktivaci Kavisto",
               "Generate a certificate request for Kavisto application"};
    // Unlike the request generators, it sets no flag text and no group, and its number is 0.
    d.number = 0;
    return d;
}

} // namespace

TReqGenDummy::TReqGenDummy(std::uint32_t majorVersion, std::uint32_t minorVersion)
    : TReqGenerator(DummyDescriptor(majorVersion, minorVersion))
{
}

} // namespace quendel
