// This library grows with its features.
