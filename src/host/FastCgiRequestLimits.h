// What a FastCGI worker holds of a request before the request cycle runs:
// the body the cycle will read, and the refusals of a request over its
// parameters' budget or over the worker's memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes the request cycle will read as body for these parameters
// (encoded, as received): the declared length when `bodyLimit` allows it,
// else none. The limit is the operator's: a parameter never sets it.
std::size_t BodyBytesWanted(std::string_view encodedParameters, long long bodyLimit);

// The answer to a request whose parameters (its headers, mostly) exceed
// `budget` bytes: 431, with a short page.
std::string ParametersTooLargePage(std::size_t budget);

// The answer to a request the worker had no memory left for (what it holds
// for other requests is at its budget): 503, with a short page.
std::string OutOfMemoryPage();
