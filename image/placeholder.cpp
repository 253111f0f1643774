// Replaced by the image library sources.
