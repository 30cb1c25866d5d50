// How syntax functions name their fields.
#pragma once

/// A member's name and the member, as two arguments. Where the name differs, write both out: `"label", member`.
#define FIELD(member) #member, member
