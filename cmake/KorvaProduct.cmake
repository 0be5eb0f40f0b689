# Product helpers, filled in as the products arrive.
