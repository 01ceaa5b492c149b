// Placeholder until the variants suite lands.
