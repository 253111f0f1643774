// Replaced by the corner-normal sources.
