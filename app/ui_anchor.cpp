// Keeps the interface library non-empty until its first widget lands.
