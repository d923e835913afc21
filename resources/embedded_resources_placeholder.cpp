// Replaced by the generated resource table.
