// Keeps the app library non-empty while it is being built up.
