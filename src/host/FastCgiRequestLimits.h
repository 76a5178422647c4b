// What a FastCGI worker holds of a request before the request cycle runs:
// the body the cycle will read, and the refusal of parameters over their
// budget.
#pragma once

#include <cstddef>
#include <string>

#include "fastcgi/Records.h"

// The bytes the request cycle will read as body for these parameters: the
// declared length when the body limit allows it, else none.
std::size_t BodyBytesWanted(const fastcgi::NameValuePairs& parameters);

// The answer to a request whose parameters (its headers, mostly) exceed
// `budget` bytes: 431, with a short page.
std::string ParametersTooLargePage(std::size_t budget);
